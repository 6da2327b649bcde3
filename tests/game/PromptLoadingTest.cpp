#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/Settings.h"
#include "game/PromptManager.h"
#include "game/PromptTestSupport.h"
#include "localization/LocalizationManager.h"
#include "platform/store/Files.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHttpServer;
using testing::Reply;

// A one-template grammar whose language code tells where it came from.
std::string Grammar(const std::string& code)
{
    nlohmann::ordered_json grammar = prompttest::BaseGrammar();
    grammar["languageCode"] = code;
    grammar["prompts"] = { prompttest::Template("from " + code, "CORRECT", { "HAPPY" }) };
    return grammar.dump();
}

class PromptLoadingTest : public ::testing::Test {
protected:
    PromptLoadingTest()
    {
        packed = t.dataFolder() / "packed";
        fs::create_directories(packed / "LocalizedText/Prompts");
        t.app().resourceFolder = packed;
        Settings::SetRemoteResourceBase(server.Url("/"));
    }

    void Pack(const std::string& fileName, const std::string& text)
    {
        ASSERT_TRUE(platform::Files::WriteAll(packed / "LocalizedText/Prompts" / (fileName + ".json"), text));
    }
    void Save(const std::string& fileName, const std::string& text)
    {
        ASSERT_TRUE(platform::Files::WriteAll(PromptManager::SavedPath(fileName), text));
    }
    static std::string Saved(const std::string& fileName)
    {
        return platform::Files::ReadAll(PromptManager::SavedPath(fileName)).value_or("<none>");
    }
    /// Runs frames until the manager's downloads have all ended.
    static void FinishDownloads(PromptManager& manager)
    {
        ASSERT_TRUE(testing::FramesUntil([&] { return !manager.IsRoutineRunning("WaitForRequest"); }))
            << "a download never ended";
    }
    static std::string Code(const PromptManager& manager)
    {
        return manager.promptModel.languageCode.value_or("<none>");
    }
    std::vector<std::string> RequestedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : server.Requests())
            paths.push_back(request.path);
        return paths;
    }

    testing::TestEngine t;
    LoopbackHttpServer server;
    fs::path packed;
};

const char* kEnglish = "kelvo-prompts__English";
const char* kSpanish = "kelvo-prompts__Spanish";

// A saved download wins over the packed copy, even a newer one, and a failed download changes
// neither the grammar nor the saved copy.
TEST_F(PromptLoadingTest, TheSavedDownloadWinsOverThePackedCopy)
{
    Pack(kEnglish, Grammar("packed"));
    Save(kEnglish, Grammar("saved"));
    fs::last_write_time(packed / "LocalizedText/Prompts/kelvo-prompts__English.json",
                        fs::file_time_type::clock::now() + std::chrono::hours(1));

    PromptManager& manager = prompttest::MakePromptManager();
    EXPECT_EQ(Code(manager), "saved");
    EXPECT_TRUE(t.log().Contains(PromptManager::SavedPath(kEnglish).string() + " loaded from updated local resources"));
    FinishDownloads(manager);

    EXPECT_EQ(Code(manager), "saved");
    EXPECT_EQ(Saved(kEnglish), Grammar("saved"));
    // English is both the default and the language file: two loads, two downloads.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string> { "/kelvo-prompts__English.json", "/kelvo-prompts__English.json" }));
}

// A download that parses replaces the grammar and the saved copy, so the next start loads it
// before any network access.
TEST_F(PromptLoadingTest, ADownloadThatParsesIsActivatedAndSaved)
{
    Pack(kEnglish, Grammar("packed"));
    server.Serve("GET", "/kelvo-prompts__English.json", { 200, Grammar("remote") });

    PromptManager& first = prompttest::MakePromptManager("first");
    EXPECT_EQ(Code(first), "packed");
    EXPECT_TRUE(t.log().Contains("kelvo-prompts__English loaded from local resources"));
    FinishDownloads(first);
    EXPECT_EQ(Code(first), "remote");
    EXPECT_EQ(Saved(kEnglish), Grammar("remote"));
    EXPECT_TRUE(t.log().Contains("Test: Saving text at " + PromptManager::SavedPath(kEnglish).string()));
    EXPECT_FALSE(platform::Files::Exists(PromptManager::SavedPath(kEnglish).string() + ".part"));

    // The next start, offline.
    t.engine().Destroy(first.Object());
    t.Frame(0);
    server.Serve("GET", "/kelvo-prompts__English.json", { 503, "down" });
    PromptManager& next = prompttest::MakePromptManager("next");
    EXPECT_EQ(PromptManager::instance.Get(), &next);
    EXPECT_EQ(Code(next), "remote");
    FinishDownloads(next);
    EXPECT_EQ(Code(next), "remote");
}

// Nothing that fails to arrive whole and valid touches the grammar or the saved copy.
TEST_F(PromptLoadingTest, AFailedOrMalformedDownloadLeavesEverythingAsItWas)
{
    struct Case {
        const char* what;
        Reply reply;
    };
    const Case cases[] = {
        { "server error", { 500, "boom" } },
        { "error status with a grammar body", { 404, Grammar("remote") } },
        { "not JSON", { 200, "<html>not json</html>" } },
        { "JSON but not a grammar", { 200, R"({"error":"no such file"})" } },
        { "a grammar cut short", { 200, Grammar("remote").substr(0, 40) } },
        { "empty body", { 200, "" } },
    };
    PromptManager::m_bLocalTraceFlag = true;
    Pack(kEnglish, Grammar("packed"));
    Save(kEnglish, Grammar("saved"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Serve("GET", "/kelvo-prompts__English.json", c.reply);
        PromptManager& manager = prompttest::MakePromptManager(c.what);
        FinishDownloads(manager);
        EXPECT_EQ(Code(manager), "saved");
        EXPECT_EQ(Saved(kEnglish), Grammar("saved"));
        t.engine().Destroy(manager.Object());
        t.Frame(0);
    }
    EXPECT_TRUE(t.log().Contains("[English] Failed to download remote prompts file. [ERROR] "));
    EXPECT_FALSE(t.log().Contains("Test: Saving text at "));

    // No server at all: a network error.
    Settings::SetRemoteResourceBase("http://127.0.0.1:1/");
    PromptManager& offline = prompttest::MakePromptManager("offline");
    FinishDownloads(offline);
    EXPECT_EQ(Code(offline), "saved");
    EXPECT_EQ(Saved(kEnglish), Grammar("saved"));
}

// A saved copy that does not parse stays in place until a download replaces it; meanwhile the
// packed copy serves.
TEST_F(PromptLoadingTest, ABrokenSavedCopyStaysUntilADownloadReplacesIt)
{
    Pack(kEnglish, Grammar("packed"));
    Save(kEnglish, "{ broken");
    server.Serve("GET", "/kelvo-prompts__English.json", { 500, "down" });

    PromptManager& manager = prompttest::MakePromptManager("first");
    EXPECT_EQ(Code(manager), "packed");
    EXPECT_TRUE(t.log().Contains("cannot be read or parsed; it stays until a download replaces it."));
    FinishDownloads(manager);
    EXPECT_EQ(Saved(kEnglish), "{ broken");

    server.Serve("GET", "/kelvo-prompts__English.json", { 200, Grammar("remote") });
    manager.LoadPrompts(kEnglish);
    FinishDownloads(manager);
    EXPECT_EQ(Code(manager), "remote");
    EXPECT_EQ(Saved(kEnglish), Grammar("remote"));
}

// Without any local copy the file is reported missing, the earlier grammar stays, and the
// download is still tried.
TEST_F(PromptLoadingTest, AMissingLocalCopyKeepsTheEarlierGrammar)
{
    Pack(kEnglish, Grammar("packed"));
    PromptManager& manager = prompttest::MakePromptManager();
    FinishDownloads(manager);
    const std::size_t before = server.RequestCount();

    manager.LoadPrompts("kelvo-prompts__Klingon");
    EXPECT_TRUE(t.log().Contains("\nkelvo-prompts__Klingon NOT FOUND in local resources."));
    EXPECT_EQ(Code(manager), "packed");
    FinishDownloads(manager);
    ASSERT_EQ(server.RequestCount(), before + 1);
    EXPECT_EQ(server.Requests().back().path, "/kelvo-prompts__Klingon.json");
    EXPECT_EQ(Code(manager), "packed");
}

// The manager starts in the device's language, standardized; the default file comes first.
TEST_F(PromptLoadingTest, StartsWithTheDefaultThenTheDeviceLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        { "ChineseSimplified", "/kelvo-prompts__Chinese.json" },
        { "ChineseTraditional", "/kelvo-prompts__Chinese.json" },
        { "German", "/kelvo-prompts__German.json" },
        { "NoSuchLanguage", "/kelvo-prompts__English.json" },
    };
    for (const auto& [device, languageFile] : cases) {
        SCOPED_TRACE(device);
        t.app().systemLanguage = device;
        const std::size_t before = server.RequestCount();
        PromptManager& manager = prompttest::MakePromptManager(device);
        FinishDownloads(manager);
        // Both downloads run at once, so they may arrive in either order.
        auto paths = RequestedPaths();
        ASSERT_EQ(paths.size(), before + 2);
        std::vector<std::string> these(paths.begin() + static_cast<std::ptrdiff_t>(before), paths.end());
        std::vector<std::string> expected { "/kelvo-prompts__English.json", languageFile };
        std::sort(these.begin(), these.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(these, expected);
        t.engine().Destroy(manager.Object());
        t.Frame(0);
    }
}

// The language's own grammar stays active when the default file's download ends after it; the
// default file is still saved for the next start.
TEST_F(PromptLoadingTest, TheLanguagesGrammarWinsWhenTheDefaultDownloadEndsLast)
{
    t.app().systemLanguage = "Spanish";
    Pack(kEnglish, Grammar("en-packed"));
    Pack(kSpanish, Grammar("es-packed"));
    Reply late(200, Grammar("en-remote"));
    late.delaySeconds = 0.4;
    server.Serve("GET", "/kelvo-prompts__English.json", late);
    server.Serve("GET", "/kelvo-prompts__Spanish.json", { 200, Grammar("es-remote") });

    PromptManager& manager = prompttest::MakePromptManager();
    EXPECT_EQ(Code(manager), "es-packed");
    ASSERT_TRUE(testing::FramesUntil([&] { return Saved(kSpanish) != "<none>"; }));
    EXPECT_EQ(Code(manager), "es-remote");
    FinishDownloads(manager);
    EXPECT_EQ(Code(manager), "es-remote");
    EXPECT_EQ(manager.LoadedFile(), kSpanish);
    EXPECT_EQ(Saved(kEnglish), Grammar("en-remote"));
}

// A language without a grammar of its own takes the default file's, downloaded ones included.
TEST_F(PromptLoadingTest, ALanguageWithoutAGrammarUsesTheDefaultOne)
{
    t.app().systemLanguage = "Spanish";
    Pack(kEnglish, Grammar("en-packed"));
    Reply late(200, Grammar("en-remote"));
    late.delaySeconds = 0.2;
    server.Serve("GET", "/kelvo-prompts__English.json", late);

    PromptManager& manager = prompttest::MakePromptManager();
    EXPECT_EQ(Code(manager), "en-packed");
    FinishDownloads(manager);
    EXPECT_EQ(Code(manager), "en-remote");
    EXPECT_EQ(Saved(kSpanish), "<none>");
}

// The first manager registers; a later one stays idle: it loads nothing and asks for nothing.
TEST_F(PromptLoadingTest, LaterManagersStayIdle)
{
    Pack(kEnglish, Grammar("packed"));
    PromptManager& first = prompttest::MakePromptManager("first");
    PromptManager& second = prompttest::MakePromptManager("second");
    EXPECT_EQ(PromptManager::instance.Get(), &first);
    EXPECT_TRUE(second.promptModel.prompts.empty());
    FinishDownloads(first);
    t.Run(0.5);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_FALSE(second.IsRoutineRunning("WaitForRequest"));
    EXPECT_EQ(PromptManager::instance.Get(), &first);
}

// With a localized text store, the manager starts in the store's language and follows it when
// it changes, loading only the new language's file.
TEST_F(PromptLoadingTest, FollowsTheLanguageOfTheLocalizedTextStore)
{
    Pack(kEnglish, Grammar("en-packed"));
    Pack("kelvo-prompts__German", Grammar("de-packed"));
    Pack("kelvo-prompts__French", Grammar("fr-packed"));
    t.engine().CreateObject("Store").AddComponent<LocalizationManager>();
    ASSERT_TRUE(LocalizationManager::instance);
    LocalizationManager::usingLanguage = platform::SystemLanguage::German;

    PromptManager& manager = prompttest::MakePromptManager();
    EXPECT_EQ(manager.usingLanguage, platform::SystemLanguage::German);
    EXPECT_EQ(Code(manager), "de-packed");
    FinishDownloads(manager);

    LocalizationManager::usingLanguage = platform::SystemLanguage::French;
    t.Frame();
    EXPECT_EQ(manager.usingLanguage, platform::SystemLanguage::French);
    EXPECT_EQ(Code(manager), "fr-packed");
    FinishDownloads(manager);
    t.Run(0.25);
    std::vector<std::string> grammarRequests;
    for (const std::string& path : RequestedPaths())
        if (path.starts_with("/kelvo-prompts__"))
            grammarRequests.push_back(path);
    EXPECT_EQ(grammarRequests.back(), "/kelvo-prompts__French.json");
    EXPECT_EQ(std::count(grammarRequests.begin(), grammarRequests.end(), "/kelvo-prompts__French.json"), 1);
    EXPECT_EQ(std::count(grammarRequests.begin(), grammarRequests.end(), "/kelvo-prompts__English.json"), 1);
}

} // namespace
} // namespace velquin
