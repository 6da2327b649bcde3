// One non-blocking TCP stream that carries Bluetooth LE frames (BleFraming) over a
// StreamSocket: the phone's socket plugin holds one per connected central, the glass simulator
// one to the phone. The owner polls it; nothing here blocks or starts a thread.
//
// Not a listener (SocketListener) and not a GATT model: frames are passed on unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/link/BleFraming.h"
#include "platform/link/StreamSocket.h"

namespace velquin::platform {

class BleStream {
public:
    BleStream() = default;
    /// Takes over `socket` (open or connecting); `socket` is left closed.
    explicit BleStream(StreamSocket&& socket) : m_socket(std::move(socket)) { }

    /// Starts connecting to `address`: connecting or open, or closed with `error` set.
    static BleStream ConnectTo(const SocketAddress& address, std::string* error);

    bool IsOpen() const { return m_socket.IsOpen(); }
    bool IsConnecting() const { return m_socket.IsConnecting(); }
    bool IsClosed() const { return m_socket.IsClosed(); }
    int Fd() const { return m_socket.Fd(); }
    const std::string& PeerName() const { return m_socket.PeerName(); }
    /// For a connecting stream: true once connected (what was queued is then written); on
    /// failure the stream closes with `error`.
    bool PollConnect(std::string* error);

    struct ReadResult {
        std::size_t frames { 0 };
        std::size_t bytes { 0 }; ///< bytes read
        /// The other end closed, the stream failed or its framing was lost; the stream is closed.
        bool closed { false };
        /// The framing was lost (a byte that starts no frame).
        bool garbled { false };
        std::string error;
    };
    /// Reads what has arrived (at most `maxBytes` this call), handing each frame to `onFrame` and
    /// each skipped one to `onSkip`.
    ReadResult Read(const BleFraming::FrameFn& onFrame, const BleFraming::SkipFn& onSkip,
                    std::size_t maxBytes = 1 << 20);

    /// Queues one frame and writes what the socket takes now. False when the frame cannot be
    /// encoded (see BleFraming::Encode) or the stream failed (it is then closed).
    bool Send(char kind, std::string_view uuid, std::string_view value);
    /// Queues `bytes` as they are, without framing (fault tests), and writes what it can now.
    bool SendRaw(std::string_view bytes) { return m_socket.Write(bytes); }
    /// Writes queued bytes. False when the stream failed (it is then closed).
    bool Flush() { return m_socket.Flush(); }
    std::size_t PendingOutput() const { return m_socket.PendingOutput(); }
    /// True once the other end has closed, even while its last bytes wait unread.
    bool PeerHungUp() const { return m_socket.PeerHungUp(); }
    void Close();

private:
    StreamSocket m_socket;
    BleFraming m_framing;
    std::string m_frame; ///< scratch for encoding, kept to spare an allocation per frame
};

} // namespace velquin::platform
