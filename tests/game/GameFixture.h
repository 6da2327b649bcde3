// The game screen on a fresh engine with a connected glass (a scripted classic component that
// records every line sent), recorded media, and helpers that play the glass's part through the
// dispatcher and the adult's part through the screen's buttons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "game/GameManager.h"
#include "game/GameTimer.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/net/Http.h"
#include "support/FakeMedia.h"
#include "support/FakeSerialComponent.h"
#include "support/OfflineHttp.h"
#include "support/TestEngine.h"

namespace velquin::testing {

class GameFixture : public ::testing::Test {
protected:
    static constexpr double kStep = TestEngine::kStep;

    GameFixture()
    {
        serial->connected = true;
        platform::Http::SetCurrent(http);
    }
    ~GameFixture() override
    {
        platform::Engine::Reset();
        platform::Http::SetCurrent(nullptr);
    }

    /// Opens the game screen (the welcome panel shows).
    void OpenScreen()
    {
        t.LoadScreen(Utils::KvGameScene);
        ASSERT_NE(GameManager::instance, nullptr);
        t.Frame();
    }

    /// Opens the screen, taps Start and runs until the first make-a-face step has opened.
    void StartGame()
    {
        OpenScreen();
        t.Frame();
        ASSERT_TRUE(t.Click("continueButton"));
        ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 2.0));
    }

    /// The glass sends `line`; it is dispatched at once, as the transport would between frames.
    void Glass(const std::string& line) { Messaging::HandleBluetoothMessage(line); }

    /// Runs until the make-a-face step opens after the adult or the glass finished a round.
    void AnswerCorrectly()
    {
        Glass(Shared::FaceDetected);
        t.Frame();
        Glass(Shared::EmotionConfirmed);
        t.Frame();
        Glass(Shared::CorrectAnswer);
        t.Frame();
    }

    bool Shown(const char* path) { return t.Find(path) != nullptr; }
    GameManager& gm() { return *GameManager::instance; }
    GameTimer& timer() { return *gm().Timer(); }
    platform::Button& Button(const char* path) { return *t.Get(path).GetComponent<platform::Button>(); }
    bool Interactable(const char* path) { return Button(path).interactable; }
    std::string NextRoundLabel() { return t.Text("nextRoundBtnText"); }
    std::string Mailbox() { return ParentAppMessageHandler::ParentAppResult; }

    /// Lines sent to the glass since the last call.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> lines(serial->sent.begin() + static_cast<long>(m_seen), serial->sent.end());
        m_seen = serial->sent.size();
        return lines;
    }
    static bool IsEmo(const std::string& line) { return line.rfind("emo:", 0) == 0; }

    TestEngine t;
    std::shared_ptr<OfflineHttp> http { std::make_shared<OfflineHttp>() };
    std::shared_ptr<FakeSerialComponent> serial { FakeSerialComponent::Install() };
    FakeMedia media;

private:
    std::size_t m_seen { 0 };
};

} // namespace velquin::testing
