// The pairing screen and the link lifecycle on the virtual clock, through the screen's own
// buttons and the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "game/GameManager.h"
#include "link/BtAdvertise.h"
#include "link/IntegratedBluetoothServer.h"
#include "link/LoaderScene.h"
#include "link/Messaging.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Widgets.h"
#include "screens/PairMobileWithGlassScreen.h"
#include "support/FakeBlePlugin.h"
#include "support/FakeSerialComponent.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::PlatformProfile;
using Status = BtAdvertise::Status;

// The constructor body runs after the engine member t exists and before a test loads a screen, so
// each screen meets the fakes from its start. Members are destroyed in reverse order, so t goes
// last, after the fixture has let go of both fakes.
class PairingScreenTest : public ::testing::Test {
protected:
    PairingScreenTest()
    {
        ble = testing::FakeBlePlugin::Install();
        serial = testing::FakeSerialComponent::Install();
    }

    // The profile has to be set before the screen loads, because the how-to period is already
    // fixed by then and differs by platform.
    void Open(PlatformProfile profile = PlatformProfile::Android)
    {
        t.app().platform = profile;
        t.LoadScreen(Utils::ParentPairingScene);
    }

    // Looks the component up anew on each call, so after a second Open it returns the new screen's
    // server. A reference kept from before that would belong to an object that is gone.
    IntegratedBluetoothServer& Server()
    {
        auto* server = t.Get(Utils::ParentPairingScene).GetComponent<IntegratedBluetoothServer>();
        EXPECT_NE(server, nullptr);
        return *server;
    }

    // A hidden widget is not found, just like one that does not exist, so false alone does not
    // tell the two apart.
    bool Shown(std::string_view path) { return t.Find(path) != nullptr; }

    /// Presses connect; the click's frame already shows the searching state.
    void PressConnect()
    {
        ASSERT_TRUE(t.Click("connectButton"));
        ASSERT_EQ(BtAdvertise::CurrentStatus, Status::WaitForKv);
    }

    testing::TestEngine t;
    std::shared_ptr<testing::FakeBlePlugin> ble;
    std::shared_ptr<testing::FakeSerialComponent> serial;
};

TEST_F(PairingScreenTest, TheFirstFrameShowsReadyOnce)
{
    Open();
    // The screen has started before it is first drawn; its first frame shows the status.
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::TurnOnKv);
    EXPECT_EQ(t.log().Count("UpdateUI() CS: "), 0u);
    for (int i = 0; i < 10; ++i)
        t.Frame();
    // The leading newline ties the match to the start of a log line. PS is the status shown before
    // this one, which is Uninitialized because nothing has been drawn yet.
    EXPECT_EQ(t.log().Count("\nUpdateUI() CS: TurnOnKv, PS: Uninitialized not disconnected"), 1u) << t.log().Joined();
    // Ten frames leave a single entry: the widgets are updated when the status changes, not on
    // each frame.
    EXPECT_EQ(t.log().Count("UpdateUI() CS: "), 1u);
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::TurnOnKv);
    EXPECT_EQ(t.Text("readyText"), "READY");
    EXPECT_TRUE(Shown("connectButton"));
    EXPECT_FALSE(Shown("busyImage"));
    EXPECT_FALSE(Shown("suggestionScreen"));
    EXPECT_TRUE(Shown("searchingScreen"));
    EXPECT_FALSE(Shown("debugMessage"));
    EXPECT_FALSE(Server().TryingToConnect());
}

TEST_F(PairingScreenTest, ConnectShowsSearchingWithATurningBusyImage)
{
    Open();
    t.Frame();
    PressConnect();
    EXPECT_EQ(t.Text("readyText"), "SEARCHING...");
    EXPECT_FALSE(Shown("connectButton"));
    ASSERT_TRUE(Shown("busyImage"));
    EXPECT_TRUE(Server().TryingToConnect());
    EXPECT_TRUE(t.log().Contains("\nUpdateUI() CS: WaitForKv, PS: TurnOnKv not disconnected"));
    // Clockwise at 60 degrees a second: a quarter second turns it by -15 degrees.
    const float before = t.Get("busyImage").GetLayout().rotation;
    // 60 degrees a second for 0.25 s is 15 degrees, and clockwise counts as negative. Comparing
    // with the rotation read just before keeps the result independent of how far the click's frame
    // had already turned the image.
    t.Run(0.25);
    EXPECT_FLOAT_EQ(t.Get("busyImage").GetLayout().rotation - before, -15.0f);
    // The classic link's connect routine was asked for.
    EXPECT_FALSE(Messaging::IsReinitializing);
}

TEST_F(PairingScreenTest, ASecondConnectPressWhileSearchingWarnsAndChangesNothing)
{
    Open();
    t.Frame();
    Server().HandleConnectButton();
    // The button handler only raises this flag. No frame has run since, so it is still up here;
    // once frames have run after a press, it is found cleared.
    EXPECT_TRUE(Messaging::IsReinitializing);
    // Lowered by hand so that a second press raising it again would be noticed below.
    Messaging::IsReinitializing = false;
    Server().HandleConnectButton(); // the same frame, before the button is hidden
    EXPECT_EQ(t.log().Count("\nDEVELOPER WARNING: This should be called only when Status is TurnOnKv. Ignoring."), 1u);
    EXPECT_FALSE(Messaging::IsReinitializing);
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::WaitForKv);
}

TEST_F(PairingScreenTest, ConnectWithAGlassAlreadyConnectedDoesNotRestartTheTransport)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    // With this set before the press, the status still moves on to WaitForKv, but no restart of
    // the transport is requested.
    Messaging::ServerBleConnected = true;
    Server().HandleConnectButton();
    EXPECT_FALSE(Messaging::IsReinitializing);
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::WaitForKv);
}

// Two rounds per platform show that closing the panel starts a full new wait: the timer must read
// 0 at the top of the second round, just as after the first press.
TEST_F(PairingScreenTest, TheHowToPanelComesOnTheFirstFramePastItsPeriodAndAgainAfterClosing)
{
    struct Case {
        PlatformProfile profile;
        float period;
    };
    for (const Case c : { Case { PlatformProfile::Android, 15.0f }, Case { PlatformProfile::Ios, 20.0f } }) {
        SCOPED_TRACE(c.period);
        Open(c.profile);
        t.Frame();
        PressConnect();
        EXPECT_FLOAT_EQ(Server().TimeBeforePopup(), c.period);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Server().TimeTryingToConnect(), 0.0f);
            // Exactly at the period (1/64 s steps add up exactly): not yet.
            const int frames = static_cast<int>(c.period * 64);
            // Android needs 15 * 64 = 960 frames and iOS 20 * 64 = 1280. The timer then equals the
            // period, which is not enough: it has to be exceeded, so the panel opens on frame 961
            // or 1281.
            for (int i = 0; i < frames; ++i)
                t.Frame();
            EXPECT_EQ(Server().TimeTryingToConnect(), c.period);
            EXPECT_FALSE(Shown("suggestionScreen"));
            EXPECT_TRUE(Shown("searchingScreen"));
            t.Frame();
            EXPECT_TRUE(Shown("suggestionScreen"));
            EXPECT_FALSE(Shown("searchingScreen"));
            EXPECT_FALSE(Server().TryingToConnect());
            // The time reached is kept while the panel is up.
            t.Run(3.0);
            // On Android this is 15 + 1/64 = 15.015625 s: the frame that opened the panel was
            // counted, and the 3 s since then were not.
            EXPECT_EQ(Server().TimeTryingToConnect(), c.period + 1.0f / 64);
            ASSERT_TRUE(t.Click("ExitBluetoothHowToScreen"));
            EXPECT_FALSE(Shown("suggestionScreen"));
            EXPECT_TRUE(Shown("searchingScreen"));
        }
    }
}

TEST_F(PairingScreenTest, AnUnknownStatusStopsTheTimerAndLeavesTheWidgets)
{
    Open();
    t.Frame();
    PressConnect();
    t.Run(1.0);
    Server().m_bLocalTraceFlag = true;
    // A value without a name still counts as a status change, so it is logged once, as a number.
    // The widgets keep what WaitForKv gave them.
    BtAdvertise::CurrentStatus = static_cast<Status>(7);
    t.Frame();
    EXPECT_TRUE(t.log().Contains("\nUpdateUI() CS: 7, PS: WaitForKv not disconnected"));
    EXPECT_TRUE(t.log().Contains("\nIBS.UpdateUI() called with unknown Status value: 7"));
    EXPECT_FALSE(Server().TryingToConnect());
    // The second of searching is thrown away here, whereas the how-to panel stops the timer but
    // keeps the time reached.
    EXPECT_EQ(Server().TimeTryingToConnect(), 0.0f);
    EXPECT_EQ(t.Text("readyText"), "SEARCHING...");
    EXPECT_TRUE(Shown("busyImage"));
    t.Frame();
    EXPECT_EQ(t.log().Count("UpdateUI() CS: 7"), 1u) << "shown once, like any status";
}

TEST_F(PairingScreenTest, OtherPlatformsKeepAOneSecondPeriod)
{
    // No frame is run, which shows that the period is set while the screen loads.
    Open(PlatformProfile::Linux);
    EXPECT_EQ(Server().TimeBeforePopup(), 1.0f);
}

TEST_F(PairingScreenTest, EachPairingScreenInitializesThePeripheralAtMostOnce)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    PressConnect();
    t.Run(0.1);
    EXPECT_EQ(ble->Count("Initialize"), 1u);
    EXPECT_TRUE(BtAdvertise::IsAdvertising());
    EXPECT_EQ(serial->calls.size(), 0u) << "the classic link stays down on iOS";
    // Raising the request by hand stands for another connect on a screen that has already
    // initialized the peripheral; the count must stay at 1.
    Messaging::IsReinitializing = true; // asked again on the same object
    t.Run(0.1);
    EXPECT_EQ(ble->Count("Initialize"), 1u);

    // The once-only rule belongs to the screen object, so a new one initializes again and the
    // count becomes 2. Advertising outlives the first object and is not started twice.
    Open(PlatformProfile::Ios); // a second pairing screen object
    t.Frame();
    // The status is shared by all pairing screens and was left at WaitForKv by the first. Opening
    // the second has to put it back, or its connect button would be ignored.
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::TurnOnKv);
    EXPECT_EQ(t.Text("readyText"), "READY");
    PressConnect();
    t.Run(0.1);
    EXPECT_EQ(ble->Count("Initialize"), 2u);
    EXPECT_EQ(ble->Count("StartAdvertising"), 1u) << "still advertising from the first";
}

TEST_F(PairingScreenTest, KvConnectedShowsConnectingLocksQuitAndAnswersWithTheVersion)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    PressConnect();
    t.Run(0.1);
    // The glass writes to 2222, and the app's own lines go out on 2221, where the version answer
    // is looked for below.
    ble->QueueWriteText("2222", "KvConnected");
    ble->Deliver(); // outside a frame: the link handler opens the game screen in the next one
    EXPECT_TRUE(Messaging::ServerBleConnected);
    EXPECT_EQ(t.Text("readyText"), "CONNECTING...");
    auto* quit = t.Get("quitButton").GetComponent<platform::Button>();
    ASSERT_NE(quit, nullptr);
    EXPECT_FALSE(quit->interactable);
    EXPECT_EQ(ble->UpdatedLines("2221"), std::vector<std::string> { "ver:VQ,2" });
}

TEST_F(PairingScreenTest, OnASecondPairingScreenKvConnectedStillConnectsButLeavesItsWidgets)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    Open(PlatformProfile::Ios); // the first object, and its widgets, are gone
    t.Frame();
    // Goes straight to the dispatcher, without the fake plugin. Marking the glass connected and
    // answering with the version must not depend on the widgets; only their update is skipped,
    // with the log line checked next.
    Messaging::HandleBluetoothMessage(Shared::KvConnected);
    EXPECT_EQ(t.log().Count("\nreadyText is not availible to update. The KvConnected message arrived after the "
                            "scene shifted"),
              1u);
    EXPECT_TRUE(Messaging::ServerBleConnected);
    EXPECT_EQ(ble->UpdatedLines("2221"), std::vector<std::string> { "ver:VQ,2" });
    // On a first pairing screen the same message gives CONNECTING... and locks the quit button, so
    // READY and an enabled button show that these widgets were not touched.
    EXPECT_EQ(t.Text("readyText"), "READY");
    auto* quit = t.Get("quitButton").GetComponent<platform::Button>();
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->interactable);
}

TEST_F(PairingScreenTest, KvConnectedAfterEveryPairingScreenHasGoneIsStillSafe)
{
    Open(PlatformProfile::Android);
    t.Frame();
    t.LoadScreen(kPairingLoaderScreen);
    EXPECT_FALSE(IntegratedBluetoothServer::unique);
    // No pairing screen object exists any more, yet the message actions and the static debug call
    // can still be reached. Each of the three calls has to cope with that.
    Messaging::HandleBluetoothMessage(Shared::KvConnected);
    Messaging::HandleBluetoothMessage(Shared::KvDisconnected);
    IntegratedBluetoothServer::ShowDebugMessage("nobody there", true);
    EXPECT_TRUE(t.log().Contains("readyText is not availible to update."));
    // Still true after KvDisconnected, because no game is running: that message clears the flag
    // only when there is a game to end.
    EXPECT_TRUE(Messaging::ServerBleConnected);
}

TEST_F(PairingScreenTest, KvDisconnectedWithoutAGameChangesNothing)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    // Set by hand so that a cleared flag would show. Without a game the message leaves the flag,
    // the server's own disconnected state and the status as they were.
    Messaging::ServerBleConnected = true;
    Messaging::HandleBluetoothMessage(Shared::KvDisconnected);
    EXPECT_TRUE(Messaging::ServerBleConnected);
    EXPECT_FALSE(Server().KvDisconnected());
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::TurnOnKv);
}

TEST_F(PairingScreenTest, KvDisconnectedDuringAGameEndsItWithTheSummary)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    t.LoadScreen(Utils::KvGameScene); // the pairing screen object is gone; its actions stay
    t.Frame();
    ASSERT_NE(GameManager::instance, nullptr);
    Messaging::ServerBleConnected = true;
    // Read before the message, so that a summary already on screen cannot pass for one opened by
    // the disconnect.
    const bool summaryBefore = Shown("Total Time");
    Messaging::HandleBluetoothMessage(Shared::KvDisconnected);
    EXPECT_FALSE(Messaging::ServerBleConnected);
    EXPECT_FALSE(summaryBefore);
    EXPECT_TRUE(Shown("Total Time"));
}

TEST_F(PairingScreenTest, PauseResumeAndQuitTellAConnectedGlassOnly)
{
    Open(PlatformProfile::Ios);
    t.Frame();
    // Without a connected glass both notifications are logged but nothing is sent.
    t.engine().NotifyPause(true);
    t.engine().NotifyQuit();
    EXPECT_TRUE(ble->UpdatedLines("2221").empty());
    EXPECT_TRUE(t.log().Contains("\n***** IBS.OnApplicationPause(true)"));
    EXPECT_TRUE(t.log().Contains("\n***** IBS.OnApplicationQuit()"));

    Messaging::ServerBleConnected = true;
    t.engine().NotifyPause(true);
    t.engine().NotifyPause(false);
    t.engine().NotifyQuit();
    // One line per notification since the flag was set: pause, resume and quit. Resume sends the
    // same ParentDisconnected as pause, and the two earlier notifications add nothing.
    EXPECT_EQ(ble->UpdatedLines("2221"),
              (std::vector<std::string> { "ParentDisconnected", "ParentDisconnected", "ParentDisconnected" }));
}

// Two switches are tried one at a time. USE_DEBUG_OVERLAY decides whether the overlay may appear
// at all, and debugBuild decides whether its text may change.
TEST_F(PairingScreenTest, TheDebugOverlayStaysHiddenUnlessAllowed)
{
    t.app().debugBuild = true;
    Open();
    t.Frame();
    IntegratedBluetoothServer::ShowDebugMessage("hello", true);
    EXPECT_FALSE(Shown("debugMessage"));

    IntegratedBluetoothServer::USE_DEBUG_OVERLAY = true;
    IntegratedBluetoothServer::ShowDebugMessage("hello", true);
    EXPECT_TRUE(Shown("debugMessage"));
    EXPECT_EQ(t.Text("debugMessage"), "hello");
    // Hiding the overlay still stores the new text, which is why "bye" is found on a widget that
    // is not shown.
    IntegratedBluetoothServer::ShowDebugMessage("bye", false);
    EXPECT_FALSE(Shown("debugMessage"));
    EXPECT_EQ(t.Text("debugMessage"), "bye");

    t.app().debugBuild = false; // a release build shows the overlay but keeps its text
    IntegratedBluetoothServer::ShowDebugMessage("secret", true);
    EXPECT_TRUE(Shown("debugMessage"));
    EXPECT_EQ(t.Text("debugMessage"), "bye");
}

// The connect button is drawn with the screen's first frame, and a tap then is not lost to a
// screen that has not started yet.
TEST_F(PairingScreenTest, ConnectTakesATapInTheFirstFrameItIsDrawn)
{
    // No frame runs between loading and the click. The status must already be TurnOnKv by then,
    // because a press in any other status is ignored with a warning.
    Open();
    ASSERT_TRUE(t.Click("connectButton"));
    EXPECT_EQ(BtAdvertise::CurrentStatus, Status::WaitForKv);
    EXPECT_FALSE(t.log().Contains("Ignoring")) << t.log().Joined();
}

TEST_F(PairingScreenTest, TheLoadingScreenOpensPairingAfterOneAndAHalfSeconds)
{
    t.LoadScreen(kPairingLoaderScreen); // starts as it is built: the overlay shows and the 1.5 s begin
    EXPECT_TRUE(Shown("HUD"));
    // Stops one step short of 1.5 s, so the next frame lands exactly on it. Reaching the time is
    // enough here, unlike the how-to panel, which opens only past its period.
    t.Run(1.5 - testing::TestEngine::kStep);
    EXPECT_EQ(t.engine().ActiveScreen(), kPairingLoaderScreen);
    t.Frame(); // 1.5 s after the start
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::ParentPairingScene);
}

// Opened first, before any store has loaded, the pairing screen still comes up in the device's
// language, the panel shown later too; so does the loading screen.
TEST_F(PairingScreenTest, AsTheFirstScreenItSpeaksTheDeviceLanguage)
{
    // Has to be set before the screen opens, because that is when the texts are chosen.
    t.app().systemLanguage = "Spanish";
    Open();
    t.Frame();
    // The test creates no store itself, so opening the screen must have brought one up.
    ASSERT_TRUE(LocalizationManager::instance);
    EXPECT_EQ(t.Text("Title"), "Conecta las gafas Kelvo");
    EXPECT_EQ(t.Text("connectButton"), "Conectar");
    EXPECT_EQ(t.Text("quitButton"), "Atrás");
    EXPECT_EQ(t.Text("readyText"), "LISTO");
    PressConnect();
    EXPECT_EQ(t.Text("readyText"), "BUSCANDO...");
    // 16 s is past the 15 s Android period, so the how-to panel is open and its texts can be read.
    t.Run(16.0);
    ASSERT_TRUE(Shown("suggestionScreen"));
    EXPECT_EQ(t.Text("suggestionScreen/Step3/Text"),
              "Comprueba que el Bluetooth está activado en los ajustes de este teléfono.");
    EXPECT_EQ(t.Text("ExitBluetoothHowToScreen"), "Seguir buscando");
    t.LoadScreen(kPairingLoaderScreen);
    t.Frame();
    EXPECT_EQ(t.Text("HUD/Text"), "Preparando la conexión...");
    EXPECT_FALSE(t.log().Contains("WARNING")) << t.log().Joined();
}

TEST_F(PairingScreenTest, WithoutAStoreTheStatusTextsAreTheEnglishDefaults)
{
    // The device language makes no difference here: with no store to ask, Localized returns the
    // default passed as its second argument.
    t.app().systemLanguage = "German";
    ASSERT_FALSE(LocalizationManager::instance);
    EXPECT_EQ(LocalizationManager::Localized("pairmobile_ready_text", "READY"), "READY");
    EXPECT_EQ(LocalizationManager::Localized("pairmobile_searching_text", "SEARCHING..."), "SEARCHING...");
    EXPECT_EQ(LocalizationManager::Localized("pairmobile_connecting_text", "CONNECTING..."), "CONNECTING...");
}

TEST_F(PairingScreenTest, QuitReturnsToTheChooser)
{
    Open();
    t.Frame();
    // Where the build has no chooser, the test is skipped, since there is no screen for the button
    // to open.
    if (!platform::Engine::HasScreen(Utils::V2CorvaneIntroScene))
        GTEST_SKIP() << "no chooser screen in this build yet";
    ASSERT_TRUE(t.Click("quitButton"));
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::V2CorvaneIntroScene);
}

} // namespace
} // namespace velquin
