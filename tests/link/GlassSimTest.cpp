// glass-sim as a separate process against a phone in this test (the real socket component and
// dispatcher on loopback): its script mode, its automatic games, and its exit codes.
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/Shared.h"
#include "link/Bluetooth.h"
#include "link/BluetoothEventListener.h"
#include "link/Messaging.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SocketSerialComponent.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

class GlassSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::GetLinkSettings().serialListen = "127.0.0.1:0";
        serial = std::make_shared<platform::SocketSerialComponent>();
        platform::SerialComponent::SetCurrent(serial);
        t.engine().CreateObject("BluetoothEventListener").AddComponent<BluetoothEventListener>();
        t.Frame();
        Bluetooth::Instance().Discoverable();
        ASSERT_TRUE(serial->IsDiscoverable());
    }

    std::filesystem::path File(const std::string& name, const std::string& text = {})
    {
        const auto path = t.dataFolder() / name;
        if (!text.empty())
            std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, const std::filesystem::path& input = {})
    {
        args.push_back("--connect");
        args.push_back("127.0.0.1:" + std::to_string(serial->ListeningPort()));
        auto process = std::make_unique<ChildProcess>(VELQUIN_GLASS_SIM_BINARY, args, File("glass-sim.out"), input);
        EXPECT_TRUE(process->Started());
        return process;
    }

    /// Runs phone frames until `done` (a bound of `seconds` of wall time).
    bool PhoneUntil(const std::function<bool()>& done, double seconds = 10)
    {
        return testing::FramesUntil(t, done, seconds);
    }

    /// True once the phone received exactly `line`.
    bool Received(const std::string& line) { return t.log().Contains(" HandleBluetoothMessage(" + Shared::Visible(line) + ")"); }

    testing::TestEngine t;
    std::shared_ptr<platform::SocketSerialComponent> serial;
};

TEST_F(GlassSimTest, AScriptSendsExpectsAndCarriesLinesUnchanged)
{
    const auto script = File("talk.script", "# a glass that says hello\n"
                                            "connect 10\n"
                                            "send KvConnected\n"
                                            "expect 10 MobileConnected\n"
                                            "send   HR:72  \n"
                                            "raw Target emotion confirmed\\r\\n\n"
                                            "raw caf\\xE9\\n\n"
                                            "expect 10 emo:*,sad\n"
                                            "quit\n");
    auto glass = Start({ "--script", script.string() });
    ASSERT_TRUE(PhoneUntil([&] { return Received("KvConnected"); })) << glass->Output();
    Messaging::SendBluetoothMessage(Shared::MobileConnected);
    ASSERT_TRUE(PhoneUntil([&] { return Received("caf\xC3\xA9"); })) << glass->Output() << t.log().Joined();
    EXPECT_TRUE(Received("Target emotion confirmed\r"));
    EXPECT_TRUE(t.log().Contains("  HR:72  ")) << "the glass's blanks reach the dispatcher";
    Messaging::SendBluetoothMessage("emo:happy,sad");
    ASSERT_TRUE(PhoneUntil([&] { return glass->Ended(); }));
    EXPECT_EQ(glass->Wait(0), 0) << glass->Output();
    const std::string out = glass->Output();
    EXPECT_NE(out.find("-> KvConnected"), std::string::npos) << out;
    EXPECT_NE(out.find("<- MobileConnected"), std::string::npos) << out;
    EXPECT_NE(out.find("<- emo:happy,sad"), std::string::npos) << out;
}

TEST_F(GlassSimTest, InteractiveSendsEachLineOfItsInputAndEndsWithIt)
{
    const auto input = File("typed.txt", "KvConnected\nFace detected\n");
    auto glass = Start({}, input);
    ASSERT_TRUE(PhoneUntil([&] { return Received("Face detected"); })) << glass->Output();
    EXPECT_TRUE(Received("KvConnected"));
    ASSERT_TRUE(PhoneUntil([&] { return glass->Ended(); }));
    EXPECT_EQ(glass->Wait(0), 0) << glass->Output();
}

TEST_F(GlassSimTest, AMissedExpectationFailsTheRunAndSaysWhatArrived)
{
    const auto script = File("miss.script", "connect 10\nexpect 0.5 ver:VQ,*\n");
    auto glass = Start({ "--script", script.string() });
    ASSERT_TRUE(PhoneUntil([&] { return serial->IsConnected(); })) << glass->Output();
    Messaging::SendBluetoothMessage("MobileConnected");
    ASSERT_TRUE(PhoneUntil([&] { return glass->Ended(); }));
    EXPECT_EQ(glass->Wait(0), 1);
    const std::string out = glass->Output();
    EXPECT_NE(out.find("FAILED at script line 2: expected a line matching 'ver:VQ,*' within"), std::string::npos) << out;
    EXPECT_NE(out.find("received instead: 1 lines"), std::string::npos) << out;
    EXPECT_NE(out.find("##     MobileConnected"), std::string::npos) << out;

    const auto bad = File("bad.script", "connect 10\nexpect soon KvConnected\n");
    auto malformed = Start({ "--script", bad.string() });
    EXPECT_EQ(malformed->Wait(5), 2);
    EXPECT_NE(malformed->Output().find("line 2: expected 'expect TIMEOUT PATTERN'"), std::string::npos);
}

TEST_F(GlassSimTest, AutoPlaysRoundsFollowsThePhoneAndComesBackAfterADrop)
{
    int connects = 0;
    const auto kept1 = Messaging::AddMessageAction(Shared::KvConnected, [&] { ++connects; });
    auto glass = Start({ "--auto", "--seed", "7", "--time-scale", "0.1", "--correct", "1", "--games", "1",
                         "--seconds", "30" });
    ASSERT_TRUE(PhoneUntil([&] { return connects == 1; })) << glass->Output();
    EXPECT_FALSE(Received("ses:sim-7-1")); // nothing about itself before the game screen

    Messaging::SendBluetoothMessage(Shared::MobileConnected);
    for (const char* line : { "ver:KV,2", "ses:sim-7-1", "usr:1", "glass:GLASS-SIM-0001", "bld:kelvo-glass-sim-1.0" })
        EXPECT_TRUE(PhoneUntil([&] { return Received(line); })) << line << "\n"
                                                                << glass->Output();

    Messaging::SendBluetoothMessage("emo:happy,sad");
    ASSERT_TRUE(PhoneUntil([&] { return Received("cor:1"); })) << glass->Output();
    EXPECT_TRUE(Received("Face detected"));
    EXPECT_TRUE(Received("Target emotion confirmed"));
    // Heart-rate lines are not traced by the phone: the glass says what it sent.
    EXPECT_TRUE(PhoneUntil([&] { return glass->Output().find("-> HR:") != std::string::npos; }, 2)) << glass->Output();

    // The glass disconnects during the game: the phone sees it go, and the glass comes back.
    const std::uint16_t port = serial->ListeningPort();
    serial->StopThread();
    EXPECT_FALSE(Bluetooth::Instance().IsConnected());
    platform::GetLinkSettings().serialListen = "127.0.0.1:" + std::to_string(port); // the same place again
    EXPECT_EQ(Messaging::SendBluetoothMessage("skp:"), "");
    Bluetooth::Instance().Discoverable();
    ASSERT_TRUE(PhoneUntil([&] { return connects == 2; })) << glass->Output();
    Messaging::SendBluetoothMessage(Shared::MobileConnected);
    EXPECT_TRUE(PhoneUntil([&] { return Received("ses:sim-7-2"); })) << glass->Output();

    Messaging::SendBluetoothMessage("qui:"); // the one game asked for is over
    ASSERT_TRUE(PhoneUntil([&] { return glass->Ended(); }));
    EXPECT_EQ(glass->Wait(0), 0);
    EXPECT_TRUE(PhoneUntil([&] { return Received(Shared::KvDisconnected); }, 3)) << "the glass says goodbye";

    // Face seen about a second (here a tenth) after the round began.
    const std::string out = glass->Output();
    const double asked = ChildProcess::StampOf(out, "<- emo:happy,sad");
    const double seen = ChildProcess::StampOf(out, "-> Face detected");
    EXPECT_GE(seen - asked, 0.07) << out;
    EXPECT_LE(seen - asked, 0.3) << out;
}

TEST_F(GlassSimTest, AutoEndsItsGameOnQuitUntilThePhoneRestartsIt)
{
    int connects = 0;
    const auto kept2 = Messaging::AddMessageAction(Shared::KvConnected, [&] { ++connects; });
    auto glass = Start({ "--auto", "--seed", "3", "--time-scale", "0.1", "--correct", "1", "--seconds", "30" });
    ASSERT_TRUE(PhoneUntil([&] { return connects == 1; })) << glass->Output();
    Messaging::SendBluetoothMessage(Shared::MobileConnected);
    ASSERT_TRUE(PhoneUntil([&] { return Received("ses:sim-3-1"); })) << glass->Output();

    // After "qui:" a round line is not played: the glass's game is over.
    Messaging::SendBluetoothMessage("qui:");
    Messaging::SendBluetoothMessage("emo:sad,happy");
    ASSERT_TRUE(PhoneUntil([&] { return glass->Output().find("ignored: emo:sad,happy") != std::string::npos; }))
        << glass->Output();
    EXPECT_FALSE(PhoneUntil([&] { return Received("Face detected"); }, 0.5)) << glass->Output();

    // "res:" starts the next game on the same link.
    Messaging::SendBluetoothMessage("res:");
    Messaging::SendBluetoothMessage("emo:happy,sad");
    EXPECT_TRUE(PhoneUntil([&] { return Received("cor:1"); })) << glass->Output();
}

// Three ways for a glass to go: SIGTERM says goodbye and ends; SIGUSR1 keeps the link open and
// silent; SIGUSR2 closes it without a goodbye and, the second time, comes back.
TEST_F(GlassSimTest, AGlassLeavesWithAGoodbyeOrVanishesAsARadioLossDoes)
{
    int connects = 0;
    const auto kept3 = Messaging::AddMessageAction(Shared::KvConnected, [&] { ++connects; });
    auto glass = Start({ "--auto", "--seed", "5", "--time-scale", "0.1", "--correct", "1", "--seconds", "60" });
    ASSERT_TRUE(PhoneUntil([&] { return connects == 1; })) << glass->Output();
    Messaging::SendBluetoothMessage(Shared::MobileConnected);
    ASSERT_TRUE(PhoneUntil([&] { return Received("ses:sim-5-1"); })) << glass->Output();

    // Silent: the link stays up, a round asked for gets no answer, until the radio is back.
    glass->Signal(SIGUSR1);
    ASSERT_TRUE(PhoneUntil([&] { return glass->Output().find("radio silent") != std::string::npos; }));
    Messaging::SendBluetoothMessage("emo:happy,sad");
    EXPECT_FALSE(PhoneUntil([&] { return Received("Face detected"); }, 1.0)) << glass->Output();
    EXPECT_TRUE(serial->IsConnected()) << "a silent radio does not close the link";
    glass->Signal(SIGUSR1);
    EXPECT_TRUE(PhoneUntil([&] { return Received("cor:1"); })) << "the round it heard late" << glass->Output();

    // Lost: the link closes with no goodbye, nothing reaches for the phone, then it comes back.
    glass->Signal(SIGUSR2);
    ASSERT_TRUE(PhoneUntil([&] { return !serial->IsConnected(); })) << glass->Output();
    EXPECT_FALSE(PhoneUntil([&] { return connects == 2; }, 1.0)) << "away, it does not reconnect";
    EXPECT_FALSE(Received(Shared::KvDisconnected));
    glass->Signal(SIGUSR2);
    ASSERT_TRUE(PhoneUntil([&] { return connects == 2; })) << glass->Output();

    // The clean way: a goodbye, then the process ends.
    glass->Signal(SIGTERM);
    ASSERT_TRUE(PhoneUntil([&] { return glass->Ended(); }));
    EXPECT_EQ(glass->Wait(0), 0) << glass->Output();
    EXPECT_TRUE(PhoneUntil([&] { return Received(Shared::KvDisconnected); }, 3)) << glass->Output();
}

} // namespace
} // namespace velquin
