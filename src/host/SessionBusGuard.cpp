/*
 * Tests whether the session bus speaks by playing the opening of the D-Bus handshake over a raw
 * unix socket, and hides the bus from this process when the test fails. GuardSessionBus picks the
 * address from the environment; SessionBusAnswers connects, sends the greeting and waits for one
 * line, all against a single end time. Whatever cannot be tested counts as answering, so the
 * environment is changed only after a failed test.
 */
#include "host/SessionBusGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundation/Shared.h"

namespace velquin::host {

namespace {

using Clock = std::chrono::steady_clock;

/// An address no bus can ever listen on: connecting fails at once.
constexpr const char* kNoBus = "unix:path=/dev/null/no-session-bus";

// With `abstract` set, `path` is a name in Linux's abstract namespace, which has no file.
struct UnixAddress {
    std::string path;
    bool abstract { false };
};

/// The first unix-socket entry of a D-Bus address list ("unix:path=/run/user/1000/bus,guid=…").
std::optional<UnixAddress> FirstUnixAddress(const std::string& list)
{
    std::size_t from = 0;
    while (from < list.size()) {
        // Without a further ';' the entry runs to the end of the list and `from` passes its size,
        // which ends the loop. In "tcp:host=a;unix:path=/b" the first entry is characters 0 to 9
        // and the next starts at 11.
        const std::size_t end = std::min(list.find(';', from), list.size());
        const std::string entry = list.substr(from, end - from);
        from = end + 1;
        if (entry.rfind("unix:", 0) != 0)
            continue;
        std::size_t at = 5;
        while (at < entry.size()) {
            const std::size_t comma = std::min(entry.find(',', at), entry.size());
            const std::string pair = entry.substr(at, comma - at);
            at = comma + 1;
            for (const auto& [key, abstract] : { std::pair { "path=", false }, std::pair { "abstract=", true } })
                if (pair.rfind(key, 0) == 0) {
                    std::string value;
                    // Values are %-escaped.
                    const std::string raw = pair.substr(std::strlen(key));
                    for (std::size_t i = 0; i < raw.size(); ++i) {
                        unsigned int byte = 0;
                        // An escape needs two characters after the '%': "/a%20b" becomes "/a b",
                        // while a '%' at the very end is kept as it is.
                        if (raw[i] == '%' && i + 2 < raw.size() && std::sscanf(raw.c_str() + i + 1, "%2x", &byte) == 1) {
                            value += static_cast<char>(byte);
                            i += 2;
                        } else
                            value += raw[i];
                    }
                    return UnixAddress { value, abstract };
                }
        }
    }
    return std::nullopt;
}

// Never below 0, since poll takes a negative time-out as waiting for ever.
int MillisecondsLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

bool SessionBusAnswers(const std::string& address, std::chrono::milliseconds deadline)
{
    const auto unix = FirstUnixAddress(address);
    // sun_path must also hold one NUL byte, after a path or before an abstract name, so a name
    // that fills it exactly is already too long.
    if (!unix || unix->path.empty() || unix->path.size() >= sizeof(sockaddr_un::sun_path))
        return true;
    const auto until = Clock::now() + deadline;
    // Non-blocking, so that neither connect nor send can outlast the deadline; only the polls
    // wait.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    sockaddr_un peer {};
    peer.sun_family = AF_UNIX;
    // An abstract name follows a NUL byte and has none counted at its end, where it would become
    // part of the name. "bus" takes 1 + 3 bytes, the path "/bus" 4 and its closing NUL.
    std::size_t offset = unix->abstract ? 1 : 0;
    std::memcpy(peer.sun_path + offset, unix->path.data(), unix->path.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + unix->path.size() + (unix->abstract ? 0 : 1));
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), size) == 0 || errno == EINPROGRESS || errno == EAGAIN) {
        pollfd writable { fd, POLLOUT, 0 };
        if (::poll(&writable, 1, MillisecondsLeft(until)) > 0 && !(writable.revents & (POLLERR | POLLHUP))) {
            // The greeting of the EXTERNAL mechanism: a NUL byte, then AUTH with the uid in hex digits.
            const std::string uid = std::to_string(::getuid());
            std::string greeting(1, '\0');
            greeting += "AUTH EXTERNAL ";
            // Each digit goes as the hex code of its character: uid 1000 is sent as 31303030.
            for (const char c : uid) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
                greeting += hex;
            }
            greeting += "\r\n";
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by
            // default ends the process.
            if (::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(greeting.size())) {
                std::string line;
                // The line may come in pieces. Each wait gets only the time still left, so a bus
                // that sends single bytes cannot stretch the deadline.
                while (line.find('\n') == std::string::npos) {
                    pollfd readable { fd, POLLIN, 0 };
                    if (::poll(&readable, 1, MillisecondsLeft(until)) <= 0)
                        break;
                    char buffer[256];
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    line.append(buffer, static_cast<std::size_t>(n));
                }
                // OK, REJECTED or an error: any line means a bus that talks.
                answered = line.find('\n') != std::string::npos;
            }
        }
    }
    ::close(fd);
    return answered;
}

void GuardSessionBus(std::chrono::milliseconds deadline)
{
    std::string address;
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set && *set)
        address = set;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        address = std::string("unix:path=") + runtime + "/bus"; // where libdbus and GIO look without one
    // kNoBus here means that an earlier call has already hidden the bus.
    if (address.empty() || address == kNoBus)
        return;
    const auto unix = FirstUnixAddress(address);
    if (!unix)
        return;
    // No bus there at all: every connection fails at once anyway.
    if (!unix->abstract && ::access(unix->path.c_str(), F_OK) != 0)
        return;
    if (SessionBusAnswers(address, deadline))
        return;
    Shared::Warn("The desktop session bus " + Shared::Visible(address) + " did not answer within " +
                 std::to_string(deadline.count()) +
                 " ms; the app runs without it (no input method, screensaver or secret store of the desktop).");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}

} // namespace velquin::host
