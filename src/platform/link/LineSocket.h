// One non-blocking TCP stream that carries "\n"-framed messages (LineFraming) over a
// StreamSocket: connecting out, reading whole messages, and writing with an outgoing buffer. The
// owner polls it (the engine's pump on the phone, a poll loop in the glass simulator); nothing
// here blocks or starts a thread.
//
// Not a listener (SocketListener) and not a protocol: messages are bytes, passed on unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/link/LineFraming.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/StreamSocket.h"

namespace velquin::platform {

class LineSocket {
public:
    using State = StreamSocket::State;

    LineSocket() = default;
    /// Takes over a connected descriptor (made non-blocking here).
    explicit LineSocket(int fd, std::string peerName);
    /// Takes over `socket` (open, connecting or closed), as SocketListener::Accept hands it out.
    LineSocket(StreamSocket&& socket) : m_socket(std::move(socket)) { }

    /// Starts connecting to `address`; the result is Connecting (see PollConnect), Open, or
    /// Closed with `error` set.
    static LineSocket ConnectTo(const SocketAddress& address, std::string* error);

    State GetState() const { return m_socket.GetState(); }
    bool IsOpen() const { return m_socket.IsOpen(); }
    int Fd() const { return m_socket.Fd(); }
    /// "HOST:PORT" of the other end.
    const std::string& PeerName() const { return m_socket.PeerName(); }

    /// For a connecting socket: Open once connected, Closed (with `error`) when it failed.
    State PollConnect(std::string* error) { return m_socket.PollConnect(error); }

    struct ReadResult {
        std::size_t lines { 0 };
        std::size_t bytes { 0 }; ///< bytes read
        /// The other end closed or the stream failed; the socket is now closed.
        bool closed { false };
        /// Bytes of an unfinished message lost with the close.
        std::size_t unfinishedBytes { 0 };
        std::string error;
    };
    /// Reads what has arrived (at most `maxBytes` this call) and hands each message to `onLine`.
    ReadResult Read(const LineFraming::LineFn& onLine, const LineFraming::DiscardFn& onDiscard,
                    std::size_t maxBytes = 1 << 20);

    /// Queues `bytes` and writes as much as the socket takes now. False when the stream failed
    /// (the socket is then closed).
    bool Write(std::string_view bytes) { return m_socket.Write(bytes); }
    /// Writes queued bytes. False when the stream failed (the socket is then closed).
    bool Flush() { return m_socket.Flush(); }
    std::size_t PendingOutput() const { return m_socket.PendingOutput(); }
    /// True once the other end has closed, even while its last bytes wait unread.
    bool PeerHungUp() const { return m_socket.PeerHungUp(); }

    void Close();

private:
    StreamSocket m_socket;
    LineFraming m_framing;
};

} // namespace velquin::platform
