// One non-blocking TCP stream that carries "\n"-framed messages (LineFraming): connecting out,
// reading what has arrived, and writing with an outgoing buffer. The owner polls it (the engine's
// pump on the phone, a poll loop in the glass simulator); nothing here blocks or starts a thread.
//
// Not a listener (SocketListener) and not a protocol: messages are bytes, passed on unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/LineFraming.h"
#include "platform/LinkSettings.h"

namespace velquin::platform {

class LineSocket {
public:
    enum class State { Closed, Connecting, Open };

    LineSocket() = default;
    /// Takes over a connected descriptor (made non-blocking here).
    explicit LineSocket(int fd, std::string peerName);
    ~LineSocket();
    LineSocket(LineSocket&& other) noexcept;
    LineSocket& operator=(LineSocket&& other) noexcept;
    LineSocket(const LineSocket&) = delete;
    LineSocket& operator=(const LineSocket&) = delete;

    /// Starts connecting to `address`; the result is Connecting (see PollConnect), Open, or
    /// Closed with `error` set.
    static LineSocket ConnectTo(const SocketAddress& address, std::string* error);

    State GetState() const { return m_state; }
    bool IsOpen() const { return m_state == State::Open; }
    int Fd() const { return m_fd; }
    /// "HOST:PORT" of the other end.
    const std::string& PeerName() const { return m_peerName; }

    /// For a connecting socket: Open once connected, Closed (with `error`) when it failed.
    State PollConnect(std::string* error);

    struct ReadResult {
        std::size_t lines { 0 };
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
    bool Write(std::string_view bytes);
    /// Writes queued bytes. False when the stream failed (the socket is then closed).
    bool Flush();
    std::size_t PendingOutput() const { return m_out.size() - m_outSent; }

    void Close();

private:
    int m_fd { -1 };
    State m_state { State::Closed };
    std::string m_peerName;
    LineFraming m_framing;
    std::string m_out;
    std::size_t m_outSent { 0 };
};

} // namespace velquin::platform
