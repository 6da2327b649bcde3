// The developer overlays follow the adult's text size as the screens do: the immediate-mode
// widgets' text grows with it, a button's label too wide for its button at the larger size is
// drawn smaller until it fits, and the language strip grows and stays in the canvas's corner.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/app/Display.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImmediateGui.h"
#include "support/TestEngine.h"
#include "support/TestGui.h"

namespace velquin {
namespace {

using platform::ImmediateGui;

/// Measures a word at the default size, and draws one button with a long label in a narrow rect.
class Probe : public platform::Component {
public:
    void Awake() override { ImmediateGui::Register(*this); }
    void OnGUI() override
    {
        ImmediateGui::SetFontSize(ImmediateGui::kDefaultFontSize);
        width = ImmediateGui::TextWidth("Discoverable");
        // The label's glyphs as drawn: the button's vertices that are not plain fills (a glyph
        // cut off by the button's edge is not drawn).
        const ImDrawList* list = ImGui::GetWindowDrawList();
        const int before = list->VtxBuffer.Size;
        ImmediateGui::Button({ 0, 0, 360, 192 }, "DeviceConnectedName");
        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
        glyphs = 0;
        for (int i = before; i < list->VtxBuffer.Size; ++i)
            if (list->VtxBuffer[i].uv.x != white.x || list->VtxBuffer[i].uv.y != white.y)
                ++glyphs;
        glyphs /= 4;
    }
    float width { 0 };
    int glyphs { 0 };
};

TEST(OverlayTextScaleTest, TheOverlaysTextGrowsWithTheTextSizeAndALabelStillFitsItsButton)
{
    float widths[2] = { 0, 0 };
    int glyphs[2] = { 0, 0 };
    const float scales[2] = { 1, 2 };
    for (int i = 0; i < 2; ++i) {
        testing::TestEngine t;
        t.app().accessibility.fontScale = scales[i];
        testing::TestGui gui;
        Probe& probe = t.engine().CreateObject("Probe").AddComponent<Probe>();
        t.Frame();
        widths[i] = probe.width;
        glyphs[i] = probe.glyphs;
    }
    EXPECT_GT(widths[0], 0);
    EXPECT_NEAR(widths[1], 2 * widths[0], 0.02 * widths[0]);
    // At 1 the label fits its 360 px column; at 2 it would be about 1.4 times as wide, and
    // shrunk to fit it still shows every letter.
    EXPECT_EQ(glyphs[0], 19);
    EXPECT_EQ(glyphs[1], 19);
}

} // namespace
} // namespace velquin
