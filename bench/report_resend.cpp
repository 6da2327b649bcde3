// Resend of 1,000 stored reports to a loopback service (TCP_NODELAY, counting its connections and
// the most requests it got in any one second):
// - paced: frames at 60 Hz with the host's sleep between them, as the app runs; the pass sends
//   the next report as soon as the last was taken, also while the host sleeps, up to its pace of
//   500 a second, so 1,000 reports take about 2 s, on one connection;
// - unpaced: frames back to back, so the figure is the app's own cost, on the data folder's disk
//   and in memory (tmpfs), to tell the file system's share (reading and removing each file);
// - beside curl sending the same 1,000 form posts over one kept-alive connection (--next), and
//   the ratio of the app's unpaced time to curl's, less curl's own start-up and first request.
//
//   build/default/bench_report_resend
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "StoredFeedback.h"
#include "foundation/Shared.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/net/CurlHttp.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResender.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace velquin;

constexpr int kReports = 1000;
const std::string kBody = "email=parent%40example.org&subject=Hello&message=The%20game%20was%20fun";

class NullLog final : public platform::Log {
public:
    void Write(std::string_view) override { }
};

/// A minimal HTTP/1.1 server on 127.0.0.1: keep-alive, TCP_NODELAY, 200 "ok" to every request.
class CountingServer {
public:
    CountingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0)
            std::abort();
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~CountingServer()
    {
        m_stopping = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_acceptor.join();
        for (const int fd : m_fds)
            ::shutdown(fd, SHUT_RDWR); // a kept-alive client would hold the thread otherwise
        for (auto& t : m_connections)
            t.join();
        for (const int fd : m_fds)
            ::close(fd);
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int Connections() const { return m_accepted.load(); }
    int Requests() const { return m_requests.load(); }
    /// The most requests that arrived within one second of each other.
    int PeakPerSecond() const
    {
        std::lock_guard lock(m_mutex);
        int peak = 0;
        for (std::size_t first = 0, last = 0; last < m_arrivals.size(); ++last) {
            while (m_arrivals[last] - m_arrivals[first] >= std::chrono::seconds(1))
                ++first;
            peak = std::max(peak, static_cast<int>(last - first + 1));
        }
        return peak;
    }

private:
    void AcceptLoop()
    {
        while (!m_stopping) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ++m_accepted;
            m_fds.push_back(fd);
            m_connections.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd)
    {
        std::string buffer;
        char chunk[16384];
        for (;;) {
            const std::size_t end = buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t at = FindHeader(buffer, end);
                if (at != std::string::npos)
                    length = std::stoul(buffer.substr(at));
                if (buffer.size() >= end + 4 + length) {
                    buffer.erase(0, end + 4 + length);
                    ++m_requests;
                    {
                        std::lock_guard lock(m_mutex);
                        m_arrivals.push_back(std::chrono::steady_clock::now());
                    }
                    static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
                    if (::send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL) < 0)
                        break;
                    continue;
                }
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    static std::size_t FindHeader(const std::string& head, std::size_t end)
    {
        for (std::size_t line = 0; line < end;) {
            const std::size_t next = head.find("\r\n", line);
            if (next == std::string::npos || next > end)
                break;
            if (next - line > 15 && strncasecmp(head.data() + line, "Content-Length:", 15) == 0)
                return line + 15;
            line = next + 2;
        }
        return std::string::npos;
    }

    int m_listen { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_accepted { 0 };
    std::atomic<int> m_requests { 0 };
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    std::vector<int> m_fds;
    mutable std::mutex m_mutex;
    std::vector<std::chrono::steady_clock::time_point> m_arrivals; ///< read under the lock: in order
};

/// The app as a fresh process: an engine, a data folder, a silent log, the service root.
struct App {
    App(const CountingServer& server, const fs::path& base)
    {
        platform::StaticReset::ResetAll();
        platform::Engine::Reset();
        platform::SetLog(std::make_unique<NullLog>());
        folder = base / ("velquin-bench-resend-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        platform::App().dataFolder = folder;
        Shared::SetCorvaneServerRoot(server.Root());
    }
    ~App()
    {
        platform::Engine::Reset();
        fs::remove_all(folder);
    }
    /// The next 1,000 stored reports, under names not sent before.
    void StoreReports()
    {
        bench::StoreFeedbackReports(kReports, firstTicks);
        firstTicks += kReports;
    }
    std::int64_t firstTicks { 638700000000000000LL };
    fs::path folder;
};

/// A folder on disk: /var/tmp stays on disk where /tmp may be memory.
fs::path DiskFolder() { return fs::is_directory("/var/tmp") ? fs::path("/var/tmp") : fs::temp_directory_path(); }

/// Resends the stored reports once; frames run back to back, or at 60 Hz with a real sleep up to
/// each frame's start as the host's loop does. Returns the seconds taken and counts the frames.
double ResendOnce(App& app, bool paced, std::uint64_t& frames)
{
    app.StoreReports();
    ::sync(); // the stores' journal traffic settles before the resend is timed
    using Clock = std::chrono::steady_clock;
    constexpr double kFramePeriod = 1.0 / 60.0;
    const auto start = Clock::now();
    ReportResender::RequestResend();
    auto& engine = platform::Engine::Get();
    auto last = Clock::now();
    while (ReportResender::IsResending()) {
        engine.Frame(paced ? kFramePeriod : 1.0 / 64.0);
        ++frames;
        if (paced) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - last).count();
            if (elapsed < kFramePeriod)
                platform::CurlHttp::Instance().Sleep(kFramePeriod - elapsed); // the host's sleep
            last = Clock::now();
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void AppResend(benchmark::State& state, const fs::path& base, bool paced)
{
    CountingServer server;
    App app(server, base);
    std::uint64_t frames = 0;
    for (auto _ : state)
        state.SetIterationTime(ResendOnce(app, paced, frames));
    if (!ReportProperties::ListStoredReports().empty() || server.Requests() != kReports * static_cast<int>(state.iterations()))
        state.SkipWithError("not every stored report was sent and removed");
    state.counters["connections"] = server.Connections();
    // Unpaced frames run faster than engine time, so only the paced run shows the app's pace.
    if (paced)
        state.counters["peak_per_second"] = server.PeakPerSecond();
    state.counters["frames_per_report"] = static_cast<double>(frames) / (kReports * state.iterations());
}
void BM_AppResend1000(benchmark::State& state) { AppResend(state, DiskFolder(), false); }
BENCHMARK(BM_AppResend1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Paced as the app runs: 60 frames a second, the host's sleep between them.
void BM_AppResend1000_Paced60Hz(benchmark::State& state) { AppResend(state, DiskFolder(), true); }
BENCHMARK(BM_AppResend1000_Paced60Hz)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AppResend1000_MemoryFolder(benchmark::State& state)
{
    if (!fs::is_directory("/dev/shm")) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    AppResend(state, "/dev/shm", false);
}
BENCHMARK(BM_AppResend1000_MemoryFolder)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

/// Runs curl on a config file without a shell; true when it exited 0.
bool RunCurl(const std::string& config)
{
    const char* argv[] = { "curl", "-s", "-K", config.c_str(), nullptr };
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string CurlConfig(const CountingServer& server, int requests)
{
    const fs::path file = fs::temp_directory_path() / ("velquin-bench-curl-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(requests) + ".cfg");
    std::ofstream out(file);
    for (int i = 0; i < requests; ++i) {
        if (i > 0)
            out << "next\n";
        out << "url = \"" << server.Root() << "api/mobile/contact\"\n"
            << "data = \"" << kBody << "\"\n"
            << "output = \"/dev/null\"\n";
    }
    return file.string();
}

void BM_CurlNext1000(benchmark::State& state)
{
    CountingServer server;
    const std::string config = CurlConfig(server, kReports);
    for (auto _ : state)
        if (!RunCurl(config))
            state.SkipWithError("curl failed");
    state.counters["connections"] = server.Connections();
    fs::remove(config);
}
BENCHMARK(BM_CurlNext1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// curl's own start-up and one request, to read the figure above without it.
void BM_CurlNext1(benchmark::State& state)
{
    CountingServer server;
    const std::string config = CurlConfig(server, 1);
    for (auto _ : state)
        if (!RunCurl(config))
            state.SkipWithError("curl failed");
    fs::remove(config);
}
BENCHMARK(BM_CurlNext1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

/// Seconds curl takes for `config`, or a negative number when it failed.
double TimeCurl(const std::string& config)
{
    const auto start = std::chrono::steady_clock::now();
    if (!RunCurl(config))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The app's unpaced resend (data folder on disk) over curl's 1,000 posts less its start-up and
// first request (one curl run of one post): the fastest of runs taken in turn, so that both see
// the same machine (the ratio of the medians beside it).
void BM_ResendOverCurl(benchmark::State& state)
{
    std::vector<double> app, curl;
    for (auto _ : state) {
        {
            CountingServer server;
            App instance(server, DiskFolder());
            std::uint64_t frames = 0;
            app.push_back(ResendOnce(instance, false, frames));
            if (server.Requests() != kReports) {
                state.SkipWithError("not every stored report was sent");
                return;
            }
        }
        CountingServer server;
        const std::string thousand = CurlConfig(server, kReports);
        const std::string one = CurlConfig(server, 1);
        const double all = TimeCurl(thousand);
        const double first = TimeCurl(one);
        fs::remove(thousand);
        fs::remove(one);
        if (all < 0 || first < 0) {
            state.SkipWithError("curl failed");
            return;
        }
        curl.push_back(all - first);
        state.SetIterationTime(app.back());
    }
    // The fastest run of each: a shared machine only ever adds time, to either side.
    state.counters["app_ms"] = Fastest(app) * 1e3;
    state.counters["curl_ms"] = Fastest(curl) * 1e3;
    state.counters["ratio"] = Fastest(app) / Fastest(curl);
    state.counters["median_ratio"] = Median(app) / Median(curl);
}
BENCHMARK(BM_ResendOverCurl)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
