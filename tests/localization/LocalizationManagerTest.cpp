/*
 * Runs the text store against an HTTP server on loopback and checks its two sources: the packed
 * file, which is in the table as soon as the store exists, and the downloaded one, which is merged
 * over it later. Rig holds the engine and the server, and CreateStore starts the whole sequence.
 * The server's answer, the base address and the trace flag are therefore set before CreateStore,
 * and frames then run until the store is ready. Further tests cover those who read the store:
 * labels, TextSource and StartupManager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Settings.h"
#include "foundation/TextSource.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "localization/StartupManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/net/CurlHttp.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::SystemLanguage;
using testing::FramesUntil;
using testing::LoopbackHttpServer;
using testing::Reply;

constexpr const char* kFolder = "/mobile-app/public/resources/";

// For English this gives /mobile-app/public/resources/localizedText_English.json, the path the
// store is expected to ask for.
std::string RemotePath(const std::string& language) { return std::string(kFolder) + "localizedText_" + language + ".json"; }

const velquin::testing::TestScreen s_otherScreen("L10nTestScreen", [] {
    platform::Engine::Get().CreateObject("L10nTestRoot");
});

// A fresh process with a file store on loopback.
struct Rig {
    // The body runs after t and server are built, so the server's address is known and the engine
    // is already in place when the base is set.
    Rig() { Settings::SetRemoteResourceBase(server.Url(kFolder)); }

    // Sets the system language first, because the store picks its language while it is being
    // added. On return the packed texts are loaded, and the download is under way or, in some
    // tests, already settled.
    LocalizationManager& CreateStore(const std::string& systemLanguage = "English")
    {
        t.app().systemLanguage = systemLanguage;
        return t.engine().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
    }
    void ServeTexts(const std::string& language, int status, const std::string& body)
    {
        server.Serve("GET", RemotePath(language), { status, body, "application/json" });
    }
    bool WaitReady(const LocalizationManager& store)
    {
        return FramesUntil([&] { return store.GetIsReady(); });
    }
    // The server is destroyed on return, so nothing listens on its port any more and a connection
    // to the returned address is refused.
    std::string RefusedBase()
    {
        LoopbackHttpServer gone;
        return gone.Url(kFolder);
    }

    testing::TestEngine t;
    LoopbackHttpServer server;
};

// Each test gets its own Rig, and protected inheritance lets the test bodies use t and server by
// name. The leading :: is needed because velquin has a testing namespace too.
class LocalizationManagerTest : public ::testing::Test, protected Rig { };

TEST_F(LocalizationManagerTest, PartialRemoteFileOverridesOnlyItsKeys)
{
    // The flag is static and is set before the store exists, because the store writes to the log
    // while it is being created.
    LocalizationManager::m_bLocalTraceFlag = true;
    ServeTexts("English", 200,
               R"({"items":[{"key":"skip_round_text","value":"SKIP IT"},{"key":"brand_new","value":"New"},)"
               R"({"key":"skip_round_text","value":"SKIP THIS ROUND"}]})");
    LocalizationManager& store = CreateStore("English");

    EXPECT_EQ(LocalizationManager::instance.Get(), &store);
    EXPECT_EQ(LocalizationManager::GetActiveLanguage(), SystemLanguage::English);
    EXPECT_FALSE(store.GetIsReady());
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "SKIP ROUND"); // the packed copy, at once
    const std::size_t packedCount = store.localizedText.size();

    ASSERT_TRUE(WaitReady(store));
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "SKIP THIS ROUND"); // the later entry wins
    EXPECT_EQ(store.GetLocalizedValue("brand_new"), "New");
    EXPECT_EQ(store.GetLocalizedValue("next_round_text"), "NEXT ROUND");
    EXPECT_EQ(store.TryGetLocalizedValue("check_internet", "x"), "Please check your internet connection.");
    // The download has three entries for two keys. skip_round_text was packed already, so only
    // brand_new makes the table larger: packedCount + 1.
    EXPECT_EQ(store.localizedText.size(), packedCount + 1);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, RemotePath("English"));
    EXPECT_TRUE(t.log().Contains("\nApplication language is: English")) << t.log().Joined();
    EXPECT_TRUE(t.log().Contains("\nlocalizedText_English loaded from local resources."));
    EXPECT_TRUE(t.log().Contains("\n[English] Downloaded remote string resource file: {\"items\""));
    EXPECT_TRUE(t.log().Contains("\nData loaded, dictionary contains: " + std::to_string(packedCount) + " entries"));
    // The line is logged once for the packed file and once for the merge, with the size of the
    // whole table, not the number of entries just read.
    EXPECT_TRUE(t.log().Contains("\nData loaded, dictionary contains: " + std::to_string(packedCount + 1) + " entries"));
}

TEST(LocalizationManagerTablesTest, FailedDownloadKeepsPackedTextsAndStillSetsReady)
{
    struct Case {
        const char* name;
        int status; // 0: refused connection
    };
    for (Case c : { Case { "404", 404 }, Case { "500", 500 }, Case { "refused", 0 } }) {
        SCOPED_TRACE(c.name);
        // A new Rig for each case gives a new engine, log and server, so no store or log line is
        // left from the case before.
        Rig rig;
        auto& fresh = rig.t;
        LocalizationManager::m_bLocalTraceFlag = true;
        // The error answers carry a valid body with the value X, so a store that ignored the
        // status would be caught merging it. For status 0 the base set by Rig is replaced before
        // the store reads it.
        if (c.status)
            rig.ServeTexts("German", c.status, R"({"items":[{"key":"skip_round_text","value":"X"}]})");
        else
            Settings::SetRemoteResourceBase(rig.RefusedBase());
        auto& store = rig.CreateStore("German");
        const auto packed = store.localizedText;
        ASSERT_FALSE(packed.empty());

        // Ready means that the store is done trying, not that the download worked. StartupManager
        // waits for it, so a failure that left it false would hold up the menu for good.
        ASSERT_TRUE(FramesUntil([&] { return store.GetIsReady(); }));
        EXPECT_EQ(store.localizedText, packed);
        EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "RUNDE ÜBERSPRINGEN");
        EXPECT_TRUE(fresh.log().Contains("\n[German] Failed to download remote string resource file. [ERROR] "))
            << fresh.log().Joined();
    }
}

// Bad files from the file store change nothing; a bad entry in a good file is skipped alone.
TEST(LocalizationManagerTablesTest, MalformedDownloadChangesNothing)
{
    // Text that is no JSON and an empty body, then valid JSON of the wrong shape: an array, items
    // that is a number, a bare string. The last one is cut off after a complete entry, and that
    // entry must not get into the table either.
    for (const char* body : { "not json at all", "", "[1, 2, 3]", R"({"items": 5})", R"("items")",
                              R"({"items":[{"key":"skip_round_text","value":"X"})" }) {
        SCOPED_TRACE(body);
        Rig rig;
        auto& fresh = rig.t;
        rig.ServeTexts("English", 200, body);
        auto& store = rig.CreateStore("English");
        const auto packed = store.localizedText;
        ASSERT_TRUE(FramesUntil([&] { return store.GetIsReady(); }));
        EXPECT_EQ(store.localizedText, packed);
        EXPECT_TRUE(fresh.log().Contains("DEVELOPER WARNING: The downloaded texts for English do not parse"))
            << fresh.log().Joined();
    }
}

TEST_F(LocalizationManagerTest, BadEntriesAreSkippedAlone)
{
    // Four of the five entries are bad: no value, not an object, a key that is a number, a value
    // that is null. Only next_round_text is merged; skip_round_text and check_internet keep their
    // packed texts.
    ServeTexts("English", 200,
               R"({"items":[{"key":"skip_round_text"},5,{"key":"next_round_text","value":"GO"},)"
               R"({"key":7,"value":"seven"},{"key":"check_internet","value":null}]})");
    LocalizationManager& store = CreateStore("English");
    ASSERT_TRUE(WaitReady(store));
    EXPECT_EQ(store.GetLocalizedValue("next_round_text"), "GO");
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "SKIP ROUND");
    EXPECT_EQ(store.GetLocalizedValue("check_internet"), "Please check your internet connection.");
    EXPECT_EQ(t.log().Count("DEVELOPER WARNING: Localized text entry"), 4u) << t.log().Joined();
}

TEST_F(LocalizationManagerTest, LanguageWithoutAnyFileGivesDefaults)
{
    LocalizationManager& store = CreateStore("Japanese");
    auto& label = t.engine().CreateObject("Title").AddComponent<platform::Label>("Designed text");
    label.Object().AddComponent<LocalizedText>("skip_round_text");

    EXPECT_TRUE(store.localizedText.empty());
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: Exception: ")) << t.log().Joined();
    EXPECT_TRUE(t.log().Contains("\nlocalizedText_Japanese NOT FOUND in local resources."));
    ASSERT_TRUE(WaitReady(store)); // the server has no file either: 404
    EXPECT_EQ(server.Requests().at(0).path, RemotePath("Japanese"));
    // TryGetLocalizedValue returns the caller's default for a missing key, while GetLocalizedValue
    // returns a fixed message; the label stays with its designed text.
    EXPECT_EQ(store.TryGetLocalizedValue("skip_round_text", "SKIP ROUND"), "SKIP ROUND");
    EXPECT_EQ(store.TryGetLocalizedValue("signed_in_as_text", "Signed in as "), "Signed in as ");
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "Localized text not found");
    EXPECT_EQ(label.text, "Designed text");
}

TEST_F(LocalizationManagerTest, PackedFileThatDoesNotParseCountsAsMissing)
{
    const auto folder = t.dataFolder() / "resources";
    std::filesystem::create_directories(folder / "LocalizedText");
    {
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the store reads it. Its JSON breaks off after a key.
        std::ofstream(folder / "LocalizedText" / "localizedText_English.json") << "{\"items\": [ {\"key\": ";
    }
    t.app().resourceFolder = folder;
    LocalizationManager& store = CreateStore("English");
    EXPECT_TRUE(store.localizedText.empty());
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: Exception: the text is not valid JSON")) << t.log().Joined();
    EXPECT_TRUE(t.log().Contains("\nlocalizedText_English NOT FOUND in local resources."));
    EXPECT_FALSE(t.log().Contains("loaded from local resources."));
}

TEST(LocalizationManagerTablesTest, LanguageVariantsShareOneFile)
{
    struct Case {
        const char* systemLanguage;
        SystemLanguage active;
        const char* skipRound;
    };
    // For instance ChineseTraditional becomes Chinese, so the store asks the server for
    // localizedText_Chinese.json and shows the same packed text as the other variants. A name that
    // is no language ends up as English, just as Unknown does.
    for (Case c : { Case { "ChineseSimplified", SystemLanguage::Chinese, "跳过本轮" },
                    Case { "ChineseTraditional", SystemLanguage::Chinese, "跳过本轮" },
                    Case { "Chinese", SystemLanguage::Chinese, "跳过本轮" },
                    Case { "Unknown", SystemLanguage::English, "SKIP ROUND" },
                    Case { "NotALanguage", SystemLanguage::English, "SKIP ROUND" },
                    Case { "Spanish", SystemLanguage::Spanish, "SALTAR RONDA" },
                    Case { "French", SystemLanguage::French, "PASSER LA MANCHE" } }) {
        SCOPED_TRACE(c.systemLanguage);
        Rig rig;
        auto& fresh = rig.t;
        auto& local = rig.server;
        auto& store = rig.CreateStore(c.systemLanguage);
        EXPECT_EQ(LocalizationManager::GetActiveLanguage(), c.active);
        EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), c.skipRound);
        ASSERT_TRUE(FramesUntil([&] { return store.GetIsReady(); }));
        const std::string name(platform::SystemLanguageName(c.active));
        EXPECT_EQ(local.Requests().at(0).path, RemotePath(name));
        EXPECT_TRUE(fresh.log().Contains("\nApplication language is: " + name));
    }
}

TEST_F(LocalizationManagerTest, StandardizeChangesOnlyTheChineseVariantsAndUnknown)
{
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        SystemLanguage expected = language;
        if (language == SystemLanguage::ChineseSimplified || language == SystemLanguage::ChineseTraditional)
            expected = SystemLanguage::Chinese;
        if (language == SystemLanguage::Unknown)
            expected = SystemLanguage::English;
        EXPECT_EQ(LocalizationManager::StandardizeSystemLanguage(language), expected)
            << platform::SystemLanguageName(language);
    }
}

TEST_F(LocalizationManagerTest, SecondStoreDestroysItselfAndTheFirstSurvivesScreenChanges)
{
    ServeTexts("English", 200, R"({"items":[{"key":"next_round_text","value":"ONWARD"}]})");
    LocalizationManager& first = CreateStore("English");
    ASSERT_TRUE(WaitReady(first));
    auto keepFirst = first.GetRef<LocalizationManager>();

    // A screen change removes objects that are not persistent, so this shows that the store is
    // kept across screens without help from the test.
    t.LoadScreen("L10nTestScreen");
    ASSERT_TRUE(keepFirst);
    auto& secondObject = t.engine().CreateObject("LocalizationManager");
    auto second = secondObject.AddComponent<LocalizationManager>().GetRef<LocalizationManager>();
    t.Frame();

    EXPECT_FALSE(second) << "the later store should have destroyed its object";
    ASSERT_TRUE(keepFirst);
    EXPECT_EQ(LocalizationManager::instance.Get(), keepFirst.Get());
    EXPECT_EQ(keepFirst->GetLocalizedValue("next_round_text"), "ONWARD");
    // Two, because the copy logs its language as well before it goes.
    EXPECT_EQ(t.log().Count("\nApplication language is: English"), 2u);
    // Leaves time for a request the copy might have sent; the count stays at the first store's one
    // request.
    t.Run(0.5);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(LocalizationManagerTest, LabelReadsTheStoreOnlyWhenEnabled)
{
    Reply late(200, R"({"items":[{"key":"skip_round_text","value":"SKIP IT"},{"key":"next_round_text","value":"GO"}]})",
               "application/json");
    // Keeps the answer back until ReleaseDelayed, so that the labels are enabled while the store
    // has only its packed texts.
    late.delaySeconds = 10;
    server.Serve("GET", RemotePath("English"), late);
    LocalizationManager& store = CreateStore("English");

    auto& label = t.engine().CreateObject("SkipLabel").AddComponent<platform::Label>("design");
    label.Object().AddComponent<LocalizedText>("skip_round_text");
    // On a button the caption below it takes the text.
    auto& button = t.engine().CreateObject("NextButton");
    button.AddComponent<platform::Button>();
    auto& caption = button.CreateChild("Text").AddComponent<platform::Label>("design");
    // Added after the child, because the component looks for its label as soon as it is enabled.
    button.AddComponent<LocalizedText>("next_round_text");
    auto& missing = t.engine().CreateObject("Missing").AddComponent<platform::Label>("design");
    missing.Object().AddComponent<LocalizedText>("no_such_key");
    EXPECT_EQ(label.text, "SKIP ROUND");
    EXPECT_EQ(caption.text, "NEXT ROUND");
    EXPECT_EQ(missing.text, "design");

    server.ReleaseDelayed();
    ASSERT_TRUE(WaitReady(store));
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "SKIP IT");
    EXPECT_EQ(label.text, "SKIP ROUND"); // enabled before the download: keeps the packed text

    // Hiding and showing enables the component again, which makes it read the store anew. The
    // unknown key leaves its label alone this time too.
    label.Object().SetActive(false);
    label.Object().SetActive(true);
    button.SetActive(false);
    button.SetActive(true);
    EXPECT_EQ(label.text, "SKIP IT");
    EXPECT_EQ(caption.text, "GO");
    EXPECT_EQ(missing.text, "design");
}

TEST_F(LocalizationManagerTest, WithoutAStoreLabelsAndLookupsKeepTheirDefaults)
{
    auto& label = t.engine().CreateObject("SkipLabel").AddComponent<platform::Label>("design");
    label.Object().AddComponent<LocalizedText>("skip_round_text");
    EXPECT_EQ(label.text, "design");
    EXPECT_EQ(LocalizationManager::Localized("skip_round_text", "SKIP ROUND"), "SKIP ROUND");
    LocalizationManager& store = CreateStore("Spanish");
    // The static lookup goes through the live store, so the same call gives the default before the
    // store exists and the Spanish text afterwards.
    EXPECT_EQ(LocalizationManager::Localized("skip_round_text", "SKIP ROUND"), "SALTAR RONDA");
    EXPECT_EQ(LocalizationManager::Localized("nope", "fallback"), "fallback");
    (void)store;
}

// The layers below the store (the pairing controller's status line) read it through TextSource:
// the live store answers from the moment it wakes until it goes, a later copy never does.
TEST_F(LocalizationManagerTest, TheLiveStoreAnswersTheTextSourceUntilItGoes)
{
    EXPECT_EQ(TextSource::Text("pairmobile_ready_text", "READY"), "READY");
    LocalizationManager& store = CreateStore("German");
    EXPECT_EQ(TextSource::Text("pairmobile_ready_text", "READY"), "BEREIT");
    EXPECT_EQ(TextSource::Text("no_such_key", "fallback"), "fallback");

    t.engine().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
    t.Frame(); // the copy has destroyed itself
    EXPECT_EQ(TextSource::Text("pairmobile_ready_text", "READY"), "BEREIT");

    // Once the live store is gone, instance is empty and the text source gives defaults again; a
    // lookup must not reach the destroyed object.
    t.engine().Destroy(store.Object());
    t.Frame();
    EXPECT_FALSE(LocalizationManager::instance);
    EXPECT_EQ(TextSource::Text("pairmobile_ready_text", "READY"), "READY");
}

// The download runs beside the frame loop: frames go on at full speed while the answer is held.
TEST_F(LocalizationManagerTest, RequestNeverBlocksAFrame)
{
    Reply late(200, R"({"items":[{"key":"skip_round_text","value":"SKIP IT"}]})", "application/json");
    late.delaySeconds = 20;
    server.Serve("GET", RemotePath("English"), late);
    LocalizationManager& store = CreateStore("English");
    // Makes sure the request is really under way before the time is measured.
    ASSERT_TRUE(FramesUntil([&] { return server.RequestCount() == 1; }));

    const auto start = std::chrono::steady_clock::now();
    const auto framesBefore = t.engine().FrameCount();
    t.Run(10.0); // 640 frames of 1/64 s
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(t.engine().FrameCount() - framesBefore, 640u);
    // The frames use virtual time, this check real time: ten virtual seconds have to pass in less
    // than five real ones, which fails if frames wait for the held answer.
    EXPECT_LT(elapsed, std::chrono::seconds(5)) << "frames waited for the network";
    EXPECT_FALSE(store.GetIsReady());
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "SKIP ROUND");

    server.ReleaseDelayed();
    ASSERT_TRUE(WaitReady(store));
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "SKIP IT");
}

TEST_F(LocalizationManagerTest, RequestThatCannotBeCreatedSetsReadyAtOnce)
{
    // With no scheme in the address no request can be made. The store then sets ready while it is
    // being created, so no frame has to run before the check.
    Settings::SetRemoteResourceBase("resources-without-a-scheme/");
    LocalizationManager& store = CreateStore("French");
    EXPECT_TRUE(store.GetIsReady());
    EXPECT_EQ(store.GetLocalizedValue("pairmobile_ready_text"), "PRÊT");
    EXPECT_TRUE(t.log().Contains("\n[French] Failed to retrieve remote resource file -- using local copy."))
        << t.log().Joined();
}

// A client that answers at once and records what it was asked.
struct RecordingHttp final : platform::Http {
    std::vector<std::string> urls;
    platform::HttpOptions lastOptions;
    // Returned by Get as a finished request, so it has to be filled in before the store asks.
    platform::HttpOutcome answer;
    platform::HttpRequest Get(const std::string& url, const platform::HttpOptions& options) override
    {
        urls.push_back(url);
        lastOptions = options;
        return platform::FinishedRequest(answer);
    }
    platform::HttpRequest PostForm(const std::string&, const platform::HttpFields&, const platform::HttpOptions&) override
    {
        return {};
    }
    platform::HttpRequest Put(const std::string&, const std::string&, const std::string&,
                              const platform::HttpOptions&) override
    {
        return {};
    }
    platform::HttpRequest Delete(const std::string&, const platform::HttpOptions&) override { return {}; }
};

TEST_F(LocalizationManagerTest, DownloadIsBoundedAndAnAnswerAtHandIsMergedAtOnce)
{
    auto client = std::make_shared<RecordingHttp>();
    client->answer.status = 200;
    client->answer.text = R"({"items":[{"key":"skip_round_text","value":"NOW"}]})";
    platform::Http::SetCurrent(client);
    Settings::SetRemoteResourceBase("https://files.example.test/mobile-app/public/resources/");
    LocalizationManager& store = CreateStore("ChineseTraditional");
    // Since the request was finished when Get returned it, the store merged it while being
    // created, without a frame.
    EXPECT_TRUE(store.GetIsReady());
    EXPECT_EQ(store.GetLocalizedValue("skip_round_text"), "NOW");
    EXPECT_EQ(client->urls,
              (std::vector<std::string> { "https://files.example.test/mobile-app/public/resources/localizedText_Chinese.json" }));
    // Both limits only have to be set; their values are left open. Without them a silent server
    // could keep the store from getting ready.
    EXPECT_GT(client->lastOptions.stallTimeoutSeconds, 0);
    EXPECT_GT(client->lastOptions.connectTimeoutSeconds, 0);
}

class LocalizationManagerStartupTest : public LocalizationManagerTest {
protected:
    // Runs once before the first test of the suite. The check avoids registering the menu twice if
    // something else in the program has already done so.
    static void SetUpTestSuite()
    {
        if (!platform::Engine::HasScreen(StartupManager::MENU_SCREEN))
            platform::Engine::RegisterScreen(StartupManager::MENU_SCREEN, [] {
                platform::Engine::Get().CreateObject("MenuRoot");
            });
    }
};

TEST_F(LocalizationManagerStartupTest, OpensTheMenuOnceTheStoreIsReadyEvenWhenTheDownloadDoesNotParse)
{
    Reply late(200, "{ broken", "application/json");
    late.delaySeconds = 20;
    server.Serve("GET", RemotePath("English"), late);
    // Loaded before the StartupManager is created, since a later screen change would take its
    // object away.
    t.LoadScreen("L10nTestScreen");
    LocalizationManager& store = CreateStore("English");
    t.engine().CreateObject("Startup").AddComponent<StartupManager>();
    t.Run(2.0);
    EXPECT_EQ(t.engine().ActiveScreen(), "L10nTestScreen");

    server.ReleaseDelayed();
    // The broken body counts as a failed download: the store gets ready with its packed texts and
    // the menu opens.
    ASSERT_TRUE(FramesUntil([&] { return t.engine().ActiveScreen() == StartupManager::MENU_SCREEN; }));
    EXPECT_TRUE(store.GetIsReady());
}

TEST_F(LocalizationManagerStartupTest, WarnsWithoutAStoreAndGoesOnOnceOneIsReady)
{
    t.LoadScreen("L10nTestScreen");
    t.engine().CreateObject("Startup").AddComponent<StartupManager>();
    t.Run(1.0);
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: StartupManager found no LocalizationManager"));
    EXPECT_EQ(t.engine().ActiveScreen(), "L10nTestScreen");
    // StartupManager keeps looking after its warning, so a store that comes late is still found.
    // The server has no file, but the 404 makes the store ready all the same.
    CreateStore("English");
    ASSERT_TRUE(FramesUntil([&] { return t.engine().ActiveScreen() == StartupManager::MENU_SCREEN; }));
}

} // namespace
} // namespace velquin
