// Immediate-mode overlays in tests: a Dear ImGui context of its own with a fake display size
// and no backend, driven through ImGui's own mouse input. The engine's GUI phase draws into it
// in every TestEngine frame while it lives.
//
//   TestEngine t;
//   TestGui gui;                 // 1080 x 1920 screen pixels
//   t.Frame();                   // the overlays draw
//   gui.Click(t, "Show Menu");   // press and release over it, a frame each
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/ImmediateGui.h"

namespace velquin::testing {

class TestEngine;

class TestGui {
public:
    explicit TestGui(float width = 1080, float height = 1920);
    ~TestGui();
    TestGui(const TestGui&) = delete;
    TestGui& operator=(const TestGui&) = delete;

    /// Presses the mouse at the centre of the button `label` drawn in the last frame, runs a
    /// frame, releases it there and runs another. False when no such button was drawn.
    bool Click(TestEngine& t, std::string_view label);
    /// The place of the button `label` drawn in the last frame, if it was drawn.
    std::optional<platform::GuiRect> Button(std::string_view label) const;
    /// The text of the first text field drawn in the last frame, if one was drawn.
    std::optional<std::string> Field() const;
};

} // namespace velquin::testing
