// One round of the game end to end: `velquin --headless` from the app chooser through pairing to
// the game screen, and `glass-sim` playing the glass on the classic link. The adult starts the
// game, the glass receives the round's "emo:" line and answers with its events, and the screen
// follows them. Screenshots of each state land in the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/AppProcessTest.h"

namespace velquin {
namespace {

using testing::ChildProcess;

class GameAppTest : public testing::AppProcessTest { };

TEST_F(GameAppTest, ARoundOverTheClassicLink)
{
    const std::string prefix = testing::ScreenshotPath("game-");
    const char* states[] = { "welcome", "make-a-face", "face-seen", "awaiting-answer", "correct" };
    for (const char* state : states)
        std::filesystem::remove(prefix + state + ".png");

    std::ofstream(folder / "app.ui") << testing::kFromTheChooserToPairing
                                     << "wait-log \"SendBluetoothMessage(MobileConnected)\" 30\n"
                                        "wait-for continueButton 10\n"
                                        "wait 0.5\n"
                                        "expect-interactable continueButton true\n"
                                        "screenshot "
                                     << prefix << "welcome.png\n"
                                                  "click continueButton\n"
                                                  "wait-for makeAFace 5\n"
                                                  "expect-text nextRoundBtnText SKIP ROUND\n"
                                                  "wait 1\n"
                                                  "screenshot "
                                     << prefix << "make-a-face.png\n"
                                                  "wait-for cursor 10\n"
                                                  "wait 1.2\n"
                                                  "screenshot "
                                     << prefix << "face-seen.png\n"
                                                  "wait-for awaitingResponseObject 10\n"
                                                  "wait 1\n"
                                                  "screenshot "
                                     << prefix << "awaiting-answer.png\n"
                                                  "wait-text correctCounter 1\n"
                                                  "wait-text gemCounter 10\n"
                                                  "expect-active checkmarkObject true\n"
                                                  "wait-text nextRoundBtnText NEXT ROUND (18)\n"
                                                  "screenshot "
                                     << prefix << "correct.png\n"
                                                  "wait 0.3\n"
                                                  "quit\n";
    // MobileConnected may come before or after the version line: the glass does not wait for it
    // in a fixed place, and what it heard is checked once the run is over.
    std::ofstream(folder / "glass.script") << "connect 30\n"
                                              "wait 1\n"
                                              "send KvConnected\n"
                                              "expect 30 ver:VQ,2\n"
                                              "expect 60 emo:*\n"
                                              "wait 1.5\n"
                                              "send Face detected\n"
                                              "wait 2.5\n"
                                              "send Target emotion confirmed\n"
                                              "wait 2\n"
                                              "send cor:10\n"
                                              // Connected until the app has seen the answer through.
                                              "expect-closed 60\n"
                                              "quit\n";
    const testing::AppAndGlassRun run = RunWithTheGlass(AndroidApp());
    ASSERT_TRUE(run.started);
    const std::string& glassOut = run.glassOut;
    EXPECT_EQ(ChildProcess::Count(glassOut, "<- MobileConnected"), 1u) << glassOut;
    // The glass heard the round's emotions, a target and a distractor of the other kind.
    const std::size_t emo = glassOut.find("<- emo:");
    ASSERT_NE(emo, std::string::npos) << glassOut;
    const std::string line = glassOut.substr(emo + 3, glassOut.find('\n', emo) - emo - 3);
    const bool pleasant = line == "emo:happy,sad" || line == "emo:happy,angry" || line == "emo:surprised,sad" ||
                          line == "emo:surprised,angry";
    const bool unpleasant = line == "emo:sad,happy" || line == "emo:sad,surprised" || line == "emo:angry,happy" ||
                            line == "emo:angry,surprised";
    EXPECT_TRUE(pleasant || unpleasant) << line;
    for (const char* state : states)
        EXPECT_GT(std::filesystem::exists(prefix + state + ".png") ? std::filesystem::file_size(prefix + state + ".png")
                                                                   : 0u,
                  1000u)
            << state;
}

/// The chooser, pairing and the game's start, as the adult goes through them.
const std::string kPairAndStart = std::string(testing::kFromTheChooserToPairing) +
                                  "wait-log \"SendBluetoothMessage(MobileConnected)\" 30\n"
                                  "wait-for continueButton 10\n"
                                  "wait 0.5\n"
                                  "click continueButton\n"
                                  "wait-for makeAFace 5\n";
/// The glass's side of it, up to the first round's emotions. MobileConnected may come before or
/// after the version line (the app's side waits for it in its log), so the glass does not expect
/// it in a fixed place.
constexpr const char* kGlassUpToTheRound = "connect 30\n"
                                           "wait 1\n"
                                           "send KvConnected\n"
                                           "expect 10 ver:VQ,2\n"
                                           "expect 30 emo:*\n";

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(GameAppTest, AGlassThatDropsMidRoundAndComesBack)
{
    // The panel must show within the link check's period (5 s) of the drop.
    std::ofstream(folder / "app.ui") << kPairAndStart
                                     << "wait-log \"HandleBluetoothMessage(Face detected)\" 10\n"
                                        "wait-for bluetoothLostObject 5\n"
                                        "expect-text connectionLostText Oops Connection Lost!\n"
                                        "wait-text connectionLostText \"Connected!\" 20\n"
                                        "expect-active reconnectButton true\n"
                                        "expect-active pairingButtonObject false\n"
                                        "click EndGameAfterLinkLost\n"
                                        "wait-for gameSummaryScreen 5\n"
                                        "expect-text SummaryTitle No answers this game\n"
                                        "wait 0.5\n"
                                        "quit\n";
    std::ofstream(folder / "glass.script") << kGlassUpToTheRound
                                           << "wait 1\n"
                                              "send Face detected\n"
                                              "wait 0.5\n"
                                              "disconnect\n"
                                              "wait 2\n"
                                              "connect 20\n"
                                              "send KvConnected\n"
                                              "expect 20 qui:\n"
                                              "quit\n";
    const testing::AppAndGlassRun run = RunWithTheGlass(AndroidApp());
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.log.find("the transport has no glass any more"), std::string::npos) << run.LogTail();
}

/// The app's own log, in the order it was written.
std::string AppLog(const std::filesystem::path& folder) { return testing::ReadFile(folder / "app.log"); }

TEST_F(GameAppTest, EndGameShowsTheSummaryThenTheChooserAndNoNewGameStarts)
{
    const std::string prefix = testing::ScreenshotPath("game-");
    std::ofstream(folder / "app.ui") << kPairAndStart
                                     << "click quitButton\n"
                                        "wait 0.8\n"
                                        "click EndGame\n"
                                        "wait-for gameSummaryScreen 5\n"
                                        "expect-text EndReason You ended the game.\n"
                                        "expect-text Accuracy \"Accuracy: \xE2\x80\x93\"\n"
                                        "wait 1\n"
                                        "screenshot "
                                     << prefix << "summary-parent-ended.png\n"
                                                  "click LeaveGame\n"
                                                  "wait-for HandleKelvo 5\n"
                                                  "wait 4\n"
                                                  "expect-active HandleKelvo true\n"
                                                  "quit\n";
    // The glass keeps running and reaching for the phone after the phone has gone.
    std::ofstream(folder / "glass.script") << kGlassUpToTheRound
                                           << "expect 20 qui:\n"
                                              "expect-closed 10\n"
                                              "wait 8\n"
                                              "quit\n";
    const testing::AppAndGlassRun run = RunWithTheGlass(AndroidApp());
    ASSERT_TRUE(run.started);
    // One game screen, one goodbye, nothing after it (the log holds the app's log and its
    // output: each line twice).
    EXPECT_EQ(Count(run.log, "SendBluetoothMessage(MobileConnected)"), Count(run.log, "SendBluetoothMessage(qui:)"))
        << "no second game: " << run.LogTail();
    const std::string log = AppLog(folder);
    const std::size_t quit = log.find("SendBluetoothMessage(qui:)");
    ASSERT_NE(quit, std::string::npos) << log;
    EXPECT_EQ(log.find("SendBluetoothMessage(emo:", quit), std::string::npos) << log.substr(quit);
    EXPECT_NE(run.log.find("no longer discoverable"), std::string::npos) << run.LogTail();
    EXPECT_EQ(Count(run.glassOut, "<- MobileConnected"), 1u) << run.glassOut;
    EXPECT_EQ(Count(run.glassOut, "<- emo:"), 1u) << run.glassOut;
}

// The glass says goodbye and goes: the summary says so, and Play again starts no round and
// sends nothing; the panel waits for the glass instead.
TEST_F(GameAppTest, PlayAgainAfterTheGlassSaidGoodbyeStartsNoRound)
{
    const std::string prefix = testing::ScreenshotPath("game-");
    std::ofstream(folder / "app.ui") << kPairAndStart
                                     << "wait-for gameSummaryScreen 20\n"
                                        "expect-text EndReason The glass ended the game.\n"
                                        "expect-text Accuracy \"Accuracy: \xE2\x80\x93\"\n"
                                        "wait 1\n"
                                        "screenshot "
                                     << prefix << "summary-glass-ended.png\n"
                                                  "wait 1\n"
                                                  "click ReInitializeGame\n"
                                                  "wait-for bluetoothLostObject 5\n"
                                                  "expect-active reconnectingObject true\n"
                                                  "expect-active gameSummaryScreen false\n"
                                                  "wait 3\n"
                                                  "expect-active bluetoothLostObject true\n"
                                                  "screenshot "
                                     << prefix << "play-again-without-glass.png\n"
                                                  "quit\n";
    std::ofstream(folder / "glass.script") << kGlassUpToTheRound << "wait 1\n"
                                                                    "send KvDisconnected\n"
                                                                    "wait 0.2\n"
                                                                    "quit\n";
    const testing::AppAndGlassRun run = RunWithTheGlass(AndroidApp());
    ASSERT_TRUE(run.started);
    const std::string log = AppLog(folder);
    const std::size_t goodbye = log.find("HandleBluetoothMessage(KvDisconnected)");
    ASSERT_NE(goodbye, std::string::npos) << run.LogTail();
    const std::string after = log.substr(goodbye);
    EXPECT_EQ(after.find("SendBluetoothMessage(res:"), std::string::npos) << after;
    EXPECT_EQ(after.find("SendBluetoothMessage(emo:"), std::string::npos) << after;
    EXPECT_NE(after.find("no glass; the game starts again once it is back"), std::string::npos) << after;
}

// A glass lost as a radio loss (the link closes without a goodbye): in German, every text of
// the panel is German, and the app says it is reconnecting by itself.
TEST_F(GameAppTest, TheLinkLostPanelInGerman)
{
    const std::string prefix = testing::ScreenshotPath("game-");
    std::string pairAndStart = kPairAndStart;
    pairAndStart.replace(pairAndStart.find("READY"), 5, "BEREIT");
    std::ofstream(folder / "app.ui") << pairAndStart
                                     << "wait-for bluetoothLostObject 10\n"
                                        "expect-text connectionLostText Hoppla, Verbindung verloren!\n"
                                        "expect-text reconnectingObject Verbindung zur Brille wird wiederhergestellt\xE2\x80\xA6\n"
                                        "expect-text ClickToConnect Telefon sichtbar machen\n"
                                        "expect-text EndGameAfterLinkLost Spiel beenden\n"
                                        "expect-active pairingButtonObject false\n"
                                        "wait 1\n"
                                        "screenshot "
                                     << prefix << "link-lost-german.png\n"
                                                  "wait-text connectionLostText \"Verbunden!\" 20\n"
                                                  "expect-active reconnectButton true\n"
                                                  "screenshot "
                                     << prefix << "link-back-german.png\n"
                                                  "click reconnectButton\n"
                                                  "wait-for makeAFace 5\n"
                                                  "quit\n";
    std::ofstream(folder / "glass.script") << kGlassUpToTheRound << "wait 1\n"
                                                                    "disconnect\n"
                                                                    "wait 4\n"
                                                                    "connect 20\n"
                                                                    "send KvConnected\n"
                                                                    // The round it lost, heard again once the adult goes on.
                                                                    "expect 30 emo:*\n"
                                                                    "quit\n";
    testing::HeadlessApp app = AndroidApp();
    app.extraArgs = { "--language", "German" };
    const testing::AppAndGlassRun run = RunWithTheGlass(app);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(Count(run.glassOut, "<- emo:"), 2u) << run.glassOut;
}

} // namespace
} // namespace velquin
