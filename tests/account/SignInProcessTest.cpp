// The real app, twice: sign in with remember-me against a loopback service and quit; start
// again and land on the picker. No file the app wrote holds the token or the password.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "account/AccountFixture.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Both values are literals that nothing else in the test contains, so a hit in the byte search at
// the end comes from this sign-in.
constexpr const char* kToken = "proc-token-5b1e9c";
constexpr const char* kPassword = "proc-pass-77";

std::string Slurp(const fs::path& file)
{
    // Binary mode keeps the bytes as they lie on disk, so a secret inside a database or an image
    // is searched for too.
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

TEST(SignInProcessTest, ARememberedSignInOutlivesTheAppAndNoFileHoldsTheToken)
{
    // The process id keeps parallel runs apart. The folder is cleared first because a failed run
    // leaves its files behind.
    const fs::path dir = fs::temp_directory_path() / ("velquin-signin-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    testing::LoopbackHttpServer server;
    server.Serve("POST", "/api/auth/token",
                 { 200, std::string(R"({"user":)") + testing::UserJson(5, "Pat") + R"(,"token":")" + kToken + R"("})",
                   "application/json" });
    server.Serve("GET", "/api/supervisor/user",
                 { 200, "[" + testing::UserJson(11, "Anna") + "," + testing::UserJson(12, "Dan") + "]",
                   "application/json" });

    // Both runs get the same data and config folders, which is how the first sign-in can reach the
    // second start. Script, log, screenshot and stderr carry the run's name, so the second run
    // does not overwrite the first one's evidence.
    auto run = [&](const std::string& name, const std::string& script) {
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before the app starts.
        std::ofstream(dir / (name + ".ui")) << script;
        testing::ChildProcess app(VELQUIN_BINARY,
                                  { "--headless", "--fixed-dt", "0.016", "--seconds", "20", "--data-dir",
                                    (dir / "data").string(), "--config-dir", (dir / "config").string(),
                                    "--server-root", server.Url("/"), "--log", (dir / (name + ".log")).string(),
                                    "--ui-script", (dir / (name + ".ui")).string(), "--screenshot",
                                    (dir / (name + ".png")).string() },
                                  dir / (name + ".stderr"));
        // A process that did not start counts as -1 and fails the same check as a bad exit.
        const int status = app.Started() ? app.Wait(60) : -1;
        EXPECT_EQ(status, 0) << name << ": " << app.Output();
    };
    run("first", std::string("wait-for loginButton 5\n"
                             "type user pat\n"
                             "type pass ") +
                     kPassword + "\n"
                                 "toggle rememberMeToggle on\n"
                                 "click loginButton\n"
                                 "wait-for search 10\n"
                                 "wait 0.2\n"
                                 "quit\n");
    // No user or password is typed here, so the picker can only appear from what the first run
    // kept.
    run("second", "wait-for search 5\n"
                  "wait-text container/Anna \"Anna\" 5\n"
                  "quit\n");

    // The two are the first run's token request and its user list.
    EXPECT_EQ(server.Requests().size(), 2u); // the second start asked the service nothing
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // The scripts are skipped because the test itself wrote the password into one. Only files
        // directly in config are exempt; one in a folder below it is still searched.
        if (!entry.is_regular_file() || entry.path().parent_path() == dir / "config" || entry.path().extension() == ".ui")
            continue;
        const std::string bytes = Slurp(entry.path());
        EXPECT_EQ(bytes.find(kToken), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(kPassword), std::string::npos) << entry.path();
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
} // namespace velquin
