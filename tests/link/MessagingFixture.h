// A phone on a fresh engine with a scripted classic component, for the dispatcher and version
// tests: the game screen or another screen shown, the debug overlay captured, and the traces of
// the link in reach.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "link/Messaging.h"
#include "platform/engine/Engine.h"
#include "support/FakeSerialComponent.h"
#include "support/TestEngine.h"

namespace velquin::testing {

class MessagingFixture : public ::testing::Test {
protected:
    /// A screen that is not the game screen and does nothing.
    static constexpr const char* kOtherScreen = "LinkTestOtherScreen";
    /// The time stamp every trace ends with on the harness's fixed clock.
    static constexpr const char* kStamp = ", Tuesday, 12/17/2024 02:40:00 0ms";

    MessagingFixture()
    {
        if (!platform::Engine::HasScreen(kOtherScreen))
            platform::Engine::RegisterScreen(kOtherScreen, [] {});
        // Until the game screen is built into the app, an empty stand-in carries its name.
        if (!platform::Engine::HasScreen("KelvoGame"))
            platform::Engine::RegisterScreen("KelvoGame", [] {});
        overlaySink = Messaging::SetDebugOverlay([this](const std::string& text, bool bActive) {
            overlay.push_back(text + (bActive ? "" : " (hidden)"));
        });
    }

    /// Shows the game screen, then forgets what its start sent and logged.
    void OnGameScreen() { Show("KelvoGame"); }
    void OnOtherScreen() { Show(kOtherScreen); }

    void Receive(const std::string& line) { Messaging::HandleBluetoothMessage(line); }
    void Receive(const std::vector<std::string>& lines)
    {
        for (const auto& line : lines)
            Receive(line);
    }
    const std::vector<std::string>& Log() { return t.log().Lines(); }
    /// The traces `expected` appear in the log in this order (others, such as those of the
    /// reports a line starts, may come between them).
    ::testing::AssertionResult LoggedInOrder(const std::vector<std::string>& expected)
    {
        std::size_t next = 0;
        for (const auto& line : Log())
            if (next < expected.size() && line == expected[next])
                ++next;
        if (next == expected.size())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "missing, in order: '" << expected[next] << "'\nlog:\n"
                                             << t.log().Joined();
    }

    TestEngine t;
    std::shared_ptr<FakeSerialComponent> serial { FakeSerialComponent::Install() };
    std::vector<std::string> overlay;
    platform::Subscription overlaySink;

private:
    void Show(const std::string& name)
    {
        t.LoadScreen(name);
        ASSERT_EQ(t.engine().ActiveScreen(), name);
        serial->sent.clear();
        serial->calls.clear();
        t.log().Clear();
    }
};

} // namespace velquin::testing
