// The start-up's wait for the desktop session bus is bounded: a bus that accepts and never
// answers is told apart from one that talks within the deadline, and the real app started
// beside a silent bus runs and quits on time instead of hanging before its first frame.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/SessionBusGuard.h"
#include "support/ChildProcess.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// A unix socket that accepts every connection; it answers each greeting with `reply`, or
/// never when `reply` is empty.
class FakeBus {
public:
    FakeBus(const fs::path& path, std::string reply) : m_reply(std::move(reply))
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 64);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p { m_fd, POLLIN, 0 };
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int client = ::accept(m_fd, nullptr, nullptr);
                if (client < 0)
                    continue;
                m_clients.push_back(client);
                if (!m_reply.empty()) {
                    char greeting[256];
                    [[maybe_unused]] const auto read = ::recv(client, greeting, sizeof greeting, 0);
                    [[maybe_unused]] const auto sent = ::send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
                }
            }
        });
    }
    ~FakeBus()
    {
        m_stop = true;
        m_thread.join();
        for (const int client : m_clients)
            ::close(client);
        ::close(m_fd);
    }

private:
    int m_fd { -1 };
    std::string m_reply;
    std::atomic<bool> m_stop { false };
    std::vector<int> m_clients;
    std::thread m_thread;
};

class SessionBusGuardTest : public ::testing::Test {
protected:
    SessionBusGuardTest() { fs::create_directories(dir); }
    ~SessionBusGuardTest() override { fs::remove_all(dir); }
    // Short: a unix socket's path has room for about a hundred bytes.
    fs::path dir { fs::temp_directory_path() / ("vq-bus-" + std::to_string(::getpid())) };
};

TEST_F(SessionBusGuardTest, ASilentBusIsToldApartFromOneThatTalks)
{
    FakeBus silent(dir / "silent", "");
    FakeBus talking(dir / "talking", "REJECTED EXTERNAL\r\n");
    struct Case {
        std::string address;
        bool answers;
    };
    const Case cases[] = {
        { "unix:path=" + (dir / "silent").string(), false },
        { "unix:path=" + (dir / "talking").string() + ",guid=0123", true },
        { "tcp:host=127.0.0.1,port=1;unix:path=" + (dir / "talking").string(), true },
        { "unix:path=" + (dir / "nobody-listens").string(), false },
        { "tcp:host=127.0.0.1,port=1", true }, // not checked
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(host::SessionBusAnswers(c.address, 300ms), c.answers) << c.address;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.address;
    }
}

TEST_F(SessionBusGuardTest, TheAppBesideASilentBusRunsAndQuitsOnTime)
{
    FakeBus silent(dir / "silent", "");
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = before ? before : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "silent").string()).c_str(), 1);
    testing::ChildProcess app(VELQUIN_BINARY,
                              { "--headless", "--seconds", "1", "--data-dir", (dir / "data").string(), "--config-dir",
                                (dir / "config").string(), "--start-screen", "V2-CorvaneIntro" },
                              dir / "out.txt");
    if (before)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(app.Wait(60), 0) << app.Output();
    EXPECT_NE(app.Output().find("did not answer"), std::string::npos) << app.Output();
}

} // namespace
} // namespace velquin
