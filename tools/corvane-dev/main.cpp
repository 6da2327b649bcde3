// corvane-dev: a local Corvane-compatible service for development and tests. It signs in the
// development accounts seeded from a JSON file, stores every report the app sends in a SQLite
// file and shows them on a read-only page. It ends on SIGINT or SIGTERM.
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <pthread.h>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "CorvaneService.h"
#include "platform/app/CommandLineChecks.h"

namespace {

// Longer would only hide a token that never expires.
constexpr std::int64_t kTenYears = 10LL * 365 * 24 * 3600;

int Refuse(const std::string& why)
{
    std::fprintf(stderr, "corvane-dev: %s\n", why.c_str());
    return velquin::platform::cli::kUsageStatus;
}

bool IsLoopback(const std::string& host)
{
    in_addr v4 {};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return host == "localhost";
}

} // namespace

int main(int argc, char** argv)
{
    std::string listen = "127.0.0.1:47880";
    corvane::ServiceOptions options;
    options.dbPath = "corvane-dev.sqlite";
    options.seedPath = CORVANE_DEV_SEED;
    CLI::App app("A local Corvane-compatible service for development and tests.", "corvane-dev");
    velquin::platform::cli::UseCommonSettings(app);
    // One block an option: its name, where its value goes, its help line, its value's name, its check.
    app.add_option("--listen", listen, "where to listen (default 127.0.0.1:47880; port 0: any free port)")
        ->option_text("HOST:PORT");
    app.add_option("--db", options.dbPath, "the SQLite file (default corvane-dev.sqlite)")->option_text("FILE");
    app.add_option("--resources", options.resourcesDir, "the folder served under /mobile-app/public/resources/")
        ->option_text("DIR");
    app.add_option("--seed", options.seedPath, "accounts for an empty database (default: the repository's dev-accounts.json)")
        ->option_text("FILE");
    app.add_option("--token-seconds", options.tokenSeconds, "how long a sign-in token stays valid (default 86400)")
        ->option_text("N")
        ->check(velquin::platform::cli::WholeNumberFrom(1, kTenYears, "seconds"));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "corvane-dev: %s\n%s\n", error.what(), velquin::platform::cli::kHelpHint);
        return velquin::platform::cli::kUsageStatus;
    }
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return Refuse("--listen must be HOST:PORT, not " + listen);
    std::string host = listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    const long port = std::strtol(listen.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 0 || port > 65535 || colon + 1 == listen.size())
        return Refuse("--listen must be HOST:PORT, not " + listen);
    if (!IsLoopback(host))
        std::fprintf(stderr, "corvane-dev: warning: %s is not a loopback address; this development service "
                             "has no real security and should listen on 127.0.0.1 only\n",
                     host.c_str());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The signals go to one waiting thread, not to whichever thread httplib runs.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        corvane::CorvaneService service(options);
        const int bound = service.Bind(host, static_cast<int>(port));
        if (bound <= 0) {
            std::fprintf(stderr, "corvane-dev: cannot listen on %s (in use? choose another with --listen)\n",
                         listen.c_str());
            return 1;
        }
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            service.Stop();
        });
        const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        std::printf("corvane-dev: listening on http://%s:%d/ (database %s)\n", shown.c_str(), bound,
                    options.dbPath.c_str());
        const bool served = service.Serve();
        // Serve() also ends when the socket fails; wake the waiter so that it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        std::printf("corvane-dev: stopped\n");
        return served ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-dev: %s\n", e.what());
        return 1;
    }
}
