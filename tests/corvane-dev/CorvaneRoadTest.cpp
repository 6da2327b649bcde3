// The road of a game's reports as processes: corvane-dev, `velquin --headless` with a UI script
// and `glass-sim --script` playing the glass, all on loopback ports chosen here. A round with a
// gem award sends its reports to the service and leaves nothing in the failures folder, with
// nobody signed in or under the token of an adult who signed in and picked a child; a round
// played while the service is down stores its reports, and once the service is back they
// arrive exactly once.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Utils.h"
#include "reporting/Properties.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;

constexpr const char* kChildId = "2002"; // Bo Fenwick, the second child of dev-parent

/// corvane-dev as a child process on `port`, its database in `folder`.
class Service {
public:
    Service(const fs::path& folder, std::uint16_t port) : m_port(port)
    {
        const fs::path output = folder / ("corvane-" + std::to_string(++s_starts) + ".out");
        m_process = std::make_unique<ChildProcess>(
            CORVANE_DEV_BINARY,
            std::vector<std::string> { "--listen", "127.0.0.1:" + std::to_string(port), "--db",
                                       (folder / "corvane.sqlite").string(), "--seed", CORVANE_DEV_SEED },
            output);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_process->Output().find("listening on") == std::string::npos && !m_process->Ended() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_ready = m_process->Output().find("listening on") != std::string::npos;
    }
    bool Ready() const { return m_ready; }
    void Stop() { m_process->Stop(); }
    std::string Output() const { return m_process->Output(); }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

    /// Every report the service holds, oldest first.
    json Reports() const
    {
        httplib::Client client("127.0.0.1", m_port);
        auto res = client.Get("/dev/reports");
        return res && res->status == 200 ? json::parse(res->body).at("reports") : json::array();
    }

private:
    static inline int s_starts { 0 };
    std::uint16_t m_port;
    std::unique_ptr<ChildProcess> m_process;
    bool m_ready { false };
};

/// What one app run beside a scripted glass left behind.
struct RoundRun {
    int appExit { -1 };
    int glassExit { -1 };
    std::string log;
    std::string glassOut;
};

/// How a run begins: on the app chooser with nobody signed in, or signing in first.
struct Start {
    std::string screen { Utils::V2CorvaneIntroScene };
    std::string signIn;      ///< UI script lines that end on the chooser
    std::string glassUserId; ///< who the glass says plays
};
const Start kNobodySignedIn { Utils::V2CorvaneIntroScene, "", kChildId };

/// Plays one round of session `sessionId` with a gem award, then ends the game, with the app's
/// data in `folder`/data and its reports going to `serviceRoot`.
RoundRun PlayARound(const fs::path& folder, const std::string& serviceRoot, const std::string& sessionId,
                    const Start& start = kNobodySignedIn)
{
    const fs::path runFolder = folder / sessionId;
    fs::create_directories(runFolder);
    const std::string address = "127.0.0.1:" + std::to_string(ChildProcess::FreePort());
    std::ofstream(runFolder / "app.ui") << start.signIn << "wait-for HandleKelvo 20\n"
                                                           "click HandleKelvo\n"
                                                           "wait-text readyText READY\n"
                                                           "click connectButton\n"
                                                           "wait-for continueButton 30\n"
                                                           "wait 0.5\n"
                                                           "click continueButton\n"
                                                           "wait-for checkmarkObject 30\n"
                                                           "wait 8\n"
                                                           "click gemsButtonObject\n"
                                                           "wait-for Feedback2 5\n"
                                                           "click Feedback2\n"
                                                           "click ClickOnGemButton2\n"
                                                           "wait 0.5\n"
                                                           "click quitButton\n"
                                                           "wait-for EndGame 5\n"
                                                           "click EndGame\n"
                                                           "wait 2\n"
                                                           "quit\n";
    // KvConnected well before the phone's MobileConnected (a second after the link came up).
    const std::vector<std::string> glassLines {
        "connect 30",
        "wait 0.2",
        "send KvConnected",
        "expect 10 ver:VQ,2",
        "expect 10 MobileConnected",
        "expect 30 emo:*",
        "send usr:" + start.glassUserId,
        "send ses:" + sessionId,
        "send glass:glass-" + sessionId,
        "wait 1.5",
        "send Face detected",
        "wait 2.5",
        "send Target emotion confirmed",
        "wait 2",
        "send cor:10",
        "expect 40 qui:*",
        "wait 0.5",
        "quit",
    };
    std::ofstream glassScript(runFolder / "glass.script");
    for (const auto& line : glassLines)
        glassScript << line << "\n";
    glassScript.close();
    const std::vector<std::string> appArgs {
        "--headless", "--platform", "android", "--serial-listen", address, "--data-dir", (folder / "data").string(),
        "--config-dir", (folder / "config").string(), "--start-screen", start.screen, "--ui-script",
        (runFolder / "app.ui").string(), "--log", (runFolder / "app.log").string(), "--seconds", "90", "--server-root",
        serviceRoot,
        // The remote texts are not what this test is about: refused at once.
        "--resource-base", "http://127.0.0.1:9/"
    };
    ChildProcess phone(VELQUIN_BINARY, appArgs, runFolder / "app.out");
    ChildProcess glass(VELQUIN_GLASS_SIM_BINARY, { "--script", (runFolder / "glass.script").string(), "--connect", address },
                       runFolder / "glass.out");
    RoundRun run;
    run.glassExit = glass.Wait(70);
    run.appExit = phone.Wait(30);
    run.glassOut = glass.Output();
    run.log = testing::ReadFile(runFolder / "app.log") + phone.Output();
    return run;
}

std::string Tail(const std::string& text) { return text.substr(text.size() > 5000 ? text.size() - 5000 : 0); }

std::vector<fs::path> StoredReports(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "data" / "ReportingFailures", ec))
        files.push_back(entry.path());
    return files;
}

std::string Field(const json& report, const std::string& name)
{
    for (const auto& pair : report.at("fields"))
        if (pair[0] == name)
            return pair[1];
    return "";
}

class CorvaneRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(VELQUIN_BINARY) || !fs::exists(VELQUIN_GLASS_SIM_BINARY) || !fs::exists(CORVANE_DEV_BINARY))
            GTEST_SKIP() << "velquin, glass-sim and corvane-dev are not all built";
        m_folder = m_engine.dataFolder();
        m_port = ChildProcess::FreePort();
    }
    testing::TestEngine m_engine; // a fresh folder
    fs::path m_folder;
    std::uint16_t m_port { 0 };
};

TEST_F(CorvaneRoadTest, ARoundsReportsReachTheServiceAndNothingIsLeftToResend)
{
    Service service(m_folder, m_port);
    ASSERT_TRUE(service.Ready()) << service.Output();
    const RoundRun run = PlayARound(m_folder, service.Root(), "road-1");
    EXPECT_EQ(run.glassExit, 0) << run.glassOut;
    ASSERT_EQ(run.appExit, 0) << Tail(run.log);

    const json reports = service.Reports();
    std::map<std::string, std::vector<json>> byType;
    for (const auto& r : reports)
        byType[r.at("type")].push_back(r);
    ASSERT_EQ(byType["SetSessionUser"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(byType["SetSessionUser"][0].at("path"), std::string("/api/app_session/road-1/userId/") + kChildId);
    EXPECT_EQ(Field(byType["SetSessionUser"][0], "userId"), kChildId);
    ASSERT_EQ(byType["SetDeviceUser"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(byType["SetDeviceUser"][0].at("path"), std::string("/api/device/glass-road-1/currentUser/") + kChildId);
    ASSERT_EQ(byType["PromptEvent"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(Field(byType["PromptEvent"][0], "sessionId"), "road-1");
    EXPECT_EQ(Field(byType["PromptEvent"][0], "round"), "1");
    ASSERT_EQ(byType["GemAwardEvent"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(Field(byType["GemAwardEvent"][0], "gemType"), "2");
    EXPECT_EQ(Field(byType["GemAwardEvent"][0], "sessionId"), "road-1");
    for (const auto& r : reports) {
        EXPECT_TRUE(r.at("adult").is_null()) << "no one signed in: " << r.dump();
        EXPECT_EQ(Field(r, "auth_token"), "");
    }
    EXPECT_TRUE(StoredReports(m_folder).empty()) << Tail(run.log);
}

TEST_F(CorvaneRoadTest, AnAdultSignsInPicksTheSecondChildAndTheReportsCarryBoth)
{
    Service service(m_folder, m_port);
    ASSERT_TRUE(service.Ready()) << service.Output();
    // The glass names another player: the child picked on the phone outranks it.
    const Start signIn { "V2-Login",
                         "wait-for loginButton 20\n"
                         "type user dev-parent\n"
                         "type pass dev-only-parent\n"
                         "click loginButton\n"
                         "wait-for search 20\n"
                         "wait-text \"container/Bo Fenwick\" \"Bo Fenwick\" 5\n"
                         "click \"container/Bo Fenwick\"\n",
                         "1" };
    const RoundRun run = PlayARound(m_folder, service.Root(), "road-4", signIn);
    EXPECT_EQ(run.glassExit, 0) << run.glassOut;
    ASSERT_EQ(run.appExit, 0) << Tail(run.log);

    const json reports = service.Reports();
    std::map<std::string, std::vector<json>> byType;
    for (const auto& r : reports)
        byType[r.at("type")].push_back(r);
    ASSERT_EQ(byType["SetSessionUser"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(byType["SetSessionUser"][0].at("path"), std::string("/api/app_session/road-4/userId/") + kChildId);
    ASSERT_EQ(byType["SetDeviceUser"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(byType["SetDeviceUser"][0].at("path"), std::string("/api/device/glass-road-4/currentUser/") + kChildId);
    EXPECT_EQ(byType["PromptEvent"].size(), 1u) << reports.dump(1);
    EXPECT_EQ(byType["GemAwardEvent"].size(), 1u) << reports.dump(1);
    for (const auto& r : reports) {
        ASSERT_TRUE(r.at("adult").is_object()) << "under the adult's token: " << r.dump();
        EXPECT_EQ(r.at("adult").at("username"), "dev-parent");
    }
    EXPECT_TRUE(StoredReports(m_folder).empty()) << Tail(run.log);
}

TEST_F(CorvaneRoadTest, ReportsStoredWhileTheServiceIsDownArriveOnceItIsBack)
{
    {
        Service first(m_folder, m_port);
        ASSERT_TRUE(first.Ready()) << first.Output();
        first.Stop();
    }
    const RoundRun offline = PlayARound(m_folder, "http://127.0.0.1:" + std::to_string(m_port) + "/", "road-2");
    ASSERT_EQ(offline.appExit, 0) << offline.glassOut << Tail(offline.log);
    // What the next run will resend: each stored report's own fields, as the service would record them.
    std::vector<std::vector<std::pair<std::string, std::string>>> stored;
    for (const auto& file : StoredReports(m_folder)) {
        Properties report;
        report.LoadPropertiesFromFile(file.string());
        std::vector<std::pair<std::string, std::string>> fields;
        for (const auto& key : report.GetPropertyKeys())
            if (key != "path" && key != "reportType" && key != "originalTimestamp")
                fields.emplace_back(key, report.GetPropertyValue(key));
        stored.push_back(fields);
    }
    std::size_t gems = 0;
    for (const auto& file : StoredReports(m_folder))
        gems += file.extension() == ".GemAwardEvent";
    ASSERT_EQ(gems, 1u) << "the round's gem report was stored";
    ASSERT_GE(stored.size(), 4u) << Tail(offline.log);

    Service again(m_folder, m_port);
    ASSERT_TRUE(again.Ready()) << again.Output();
    // The next game's first report starts the resend of what the last one stored.
    const RoundRun online = PlayARound(m_folder, again.Root(), "road-3");
    ASSERT_EQ(online.appExit, 0) << online.glassOut << Tail(online.log);
    EXPECT_TRUE(StoredReports(m_folder).empty()) << Tail(online.log);

    const json reports = again.Reports();
    for (const auto& fields : stored) {
        json expected = json::array();
        for (const auto& [key, value] : fields)
            expected.push_back({ key, value });
        const auto arrivals = std::count_if(reports.begin(), reports.end(),
                                            [&](const json& r) { return r.at("fields") == expected; });
        EXPECT_EQ(arrivals, 1) << expected.dump();
    }
    std::size_t ofRoad2 = 0;
    for (const auto& r : reports)
        ofRoad2 += r.at("type") != "Error" && (Field(r, "sessionId") == "road-2" || Field(r, "deviceId") == "glass-road-2");
    EXPECT_GE(ofRoad2, 4u) << "the offline round's session, device, prompt and gem reports";
}

} // namespace
} // namespace velquin
