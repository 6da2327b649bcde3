// The glass's classic serial link on a TCP socket: either it connects to the phone's
// discoverable listener (retrying every quarter second, as the glass keeps looking for its
// phone), or it listens for the phone to connect out to it (the phone's Connect). Messages are
// "\n"-framed, shared with the phone (platform::LineFraming).
#pragma once

#include <string>

#include "GlassLink.h"
#include "RetryingConnector.h"
#include "platform/link/LineSocket.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SocketListener.h"

namespace velquin::glasssim {

class SerialGlassLink final : public GlassLink {
public:
    enum class Role { ConnectToPhone,
                      ListenForPhone };

    SerialGlassLink(Role role, platform::SocketAddress address);

    bool Open(std::string* error) override;
    void Close() override;
    bool IsConnected() const override { return m_socket.IsOpen(); }
    bool Send(std::string_view line) override;
    bool SendRaw(std::string_view bytes) override;
    void Poll(int timeoutMs, std::vector<LinkEvent>& events) override;
    std::string Describe() const override;

    /// The port listened on (ListenForPhone), once open.
    std::uint16_t ListeningPort() const { return m_listener.Port(); }

private:
    void TryConnect(std::vector<LinkEvent>& events);
    void Drop(std::vector<LinkEvent>& events, std::string why);

    Role m_role;
    RetryingConnector m_connector; ///< also names the address listened on
    bool m_open { false };
    platform::LineSocket m_socket;
    platform::SocketListener m_listener;
};

} // namespace velquin::glasssim
