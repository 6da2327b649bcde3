// A screen of a test's own: declare one as a static object in the test file. The harness
// registers the app's screens (RegisterScreens()) and then these, so a test's screen wins over
// an app screen of the same name.
//
//   const testing::TestScreen s_screen("UiScriptTestScreen", BuildScriptTestScreen);
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"

namespace velquin::testing {

struct TestScreen {
    TestScreen(std::string name, platform::ScreenBuilder builder)
    {
        All().emplace_back(std::move(name), std::move(builder));
    }
    /// Every test screen declared in the test binary.
    static std::vector<std::pair<std::string, platform::ScreenBuilder>>& All()
    {
        static std::vector<std::pair<std::string, platform::ScreenBuilder>> s_screens;
        return s_screens;
    }
};

} // namespace velquin::testing
