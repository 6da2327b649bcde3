/*
 * Gives Dear ImGui a context, a display size and a font atlas without a window, then feeds it
 * mouse state by hand. Lookups read what the GUI recorded while drawing, so a frame must run
 * before a button or field can be found.
 */
#include "support/TestGui.h"

#include <imgui.h>

#include "support/TestEngine.h"

namespace velquin::testing {

TestGui::TestGui(float width, float height)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h); // builds the atlas; nothing draws it
}

TestGui::~TestGui() { ImGui::DestroyContext(); }

bool TestGui::Click(TestEngine& t, std::string_view label)
{
    const auto rect = Button(label);
    if (!rect)
        return false;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(rect->x + rect->width / 2, rect->y + rect->height / 2);
    io.MouseDown[0] = true;
    // Press and release need a frame each, because ImGui detects a click by comparing the button
    // state between frames.
    t.Frame(0);
    io.MouseDown[0] = false;
    t.Frame(0);
    return true;
}

std::optional<platform::GuiRect> TestGui::Button(std::string_view label) const
{
    if (const auto* rect = platform::ImmediateGui::FindButton(label))
        return *rect;
    return std::nullopt;
}

std::optional<std::string> TestGui::Field() const
{
    if (const auto* text = platform::ImmediateGui::DrawnTextField())
        return *text;
    return std::nullopt;
}

} // namespace velquin::testing
