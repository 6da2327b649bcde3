// A non-blocking TCP listener for the desktop links: bound to one HOST:PORT, polled for
// connections by its owner. Not a connection (StreamSocket) and not a policy: the owner decides
// whom to keep.
#pragma once

#include <cstdint>
#include <string>

#include "platform/link/LinkSettings.h"
#include "platform/link/StreamSocket.h"

namespace velquin::platform {

class SocketListener {
public:
    SocketListener() = default;
    ~SocketListener();
    SocketListener(SocketListener&& other) noexcept;
    SocketListener& operator=(SocketListener&& other) noexcept;
    SocketListener(const SocketListener&) = delete;
    SocketListener& operator=(const SocketListener&) = delete;

    /// Binds and listens on `address` (port 0: any free port). False with `error` set when the
    /// address cannot be used (taken, not local, not resolvable).
    bool Listen(const SocketAddress& address, std::string* error);
    bool IsListening() const { return m_fd >= 0; }
    /// The bound port (the chosen one when asked for port 0).
    std::uint16_t Port() const { return m_port; }
    int Fd() const { return m_fd; }
    /// The next waiting connection, or a closed StreamSocket when none waits.
    StreamSocket Accept();
    void Close();

private:
    int m_fd { -1 };
    std::uint16_t m_port { 0 };
};

} // namespace velquin::platform
