// One non-blocking TCP stream with an outgoing buffer: connecting out, reading what has arrived
// in chunks, and writing what the socket takes. The framed streams (LineSocket for "\n" lines,
// BleStream for Bluetooth LE frames) are built on it; the owner polls; nothing here blocks or
// starts a thread.
//
// Not a framing and not a listener (SocketListener hands out accepted StreamSockets).
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/link/LinkSettings.h"

struct addrinfo;

namespace velquin::platform {

/// Resolves `address` for a TCP stream (`passive`: to listen on) and hands each address found to
/// `tryOne` until one returns true. `tryOne` may set `lastError` to why its address failed.
/// False, with `error` set to the resolver's complaint or the last failure, when none took.
bool TryEachAddress(const SocketAddress& address, bool passive,
                    const std::function<bool(const addrinfo& ai, std::string& lastError)>& tryOne, std::string* error);

class StreamSocket {
public:
    enum class State { Closed,
                       Connecting,
                       Open };

    StreamSocket() = default;
    /// Takes over a connected descriptor (made non-blocking here).
    explicit StreamSocket(int fd, std::string peerName);
    ~StreamSocket();
    StreamSocket(StreamSocket&& other) noexcept;
    StreamSocket& operator=(StreamSocket&& other) noexcept;
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    /// Starts connecting to `address`; the result is Connecting (see PollConnect), Open, or
    /// Closed with `error` set.
    static StreamSocket ConnectTo(const SocketAddress& address, std::string* error);

    State GetState() const { return m_state; }
    bool IsOpen() const { return m_state == State::Open; }
    bool IsConnecting() const { return m_state == State::Connecting; }
    bool IsClosed() const { return m_state == State::Closed; }
    int Fd() const { return m_fd; }
    /// "HOST:PORT" of the other end.
    const std::string& PeerName() const { return m_peerName; }

    /// For a connecting socket: Open once connected, Closed (with `error`) when it failed.
    State PollConnect(std::string* error);

    struct ReadResult {
        std::size_t bytes { 0 }; ///< bytes read
        /// The other end closed or the stream failed; the socket is now closed.
        bool closed { false };
        std::string error;
    };
    using ChunkFn = std::function<void(std::string_view)>;
    /// Reads what has arrived into `buffer`, a chunk at a time, until nothing more waits or
    /// `maxBytes` were read, handing each chunk to `onChunk`. Stops when `onChunk` closed the
    /// socket (that is not reported as `closed`).
    ReadResult Read(std::span<char> buffer, std::size_t maxBytes, const ChunkFn& onChunk);

    /// Queues `bytes` and writes as much as the socket takes now (nothing while connecting).
    /// False when closed or the stream failed (the socket is then closed).
    bool Write(std::string_view bytes);
    /// Writes queued bytes. False when the stream failed (the socket is then closed).
    bool Flush();
    std::size_t PendingOutput() const { return m_out.size() - m_outSent; }
    /// True once the other end has closed (or the socket is closed), even while bytes it sent
    /// before closing wait unread.
    bool PeerHungUp() const;

    void Close();

private:
    int m_fd { -1 };
    State m_state { State::Closed };
    std::string m_peerName;
    std::string m_out;
    std::size_t m_outSent { 0 };
};

} // namespace velquin::platform
