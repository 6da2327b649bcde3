// One non-blocking TCP stream that carries Bluetooth LE frames (BleFraming): the phone's socket
// plugin holds one per connected central, the glass simulator one to the phone. The owner polls
// it; nothing here blocks or starts a thread.
//
// Not a listener (SocketListener) and not a GATT model: frames are passed on unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/BleFraming.h"
#include "platform/LineSocket.h"

namespace velquin::platform {

class BleStream {
public:
    BleStream() = default;
    /// Takes over the descriptor of `socket` (open or connecting); `socket` is left closed.
    explicit BleStream(LineSocket&& socket);
    ~BleStream();
    BleStream(BleStream&& other) noexcept;
    BleStream& operator=(BleStream&& other) noexcept;
    BleStream(const BleStream&) = delete;
    BleStream& operator=(const BleStream&) = delete;

    /// Starts connecting to `address`: connecting or open, or closed with `error` set.
    static BleStream ConnectTo(const SocketAddress& address, std::string* error);

    bool IsOpen() const { return m_fd >= 0 && !m_connecting; }
    bool IsConnecting() const { return m_fd >= 0 && m_connecting; }
    bool IsClosed() const { return m_fd < 0; }
    int Fd() const { return m_fd; }
    const std::string& PeerName() const { return m_peerName; }
    /// For a connecting stream: true once connected; on failure the stream closes with `error`.
    bool PollConnect(std::string* error);

    struct ReadResult {
        std::size_t frames { 0 };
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
    bool SendRaw(std::string_view bytes);
    /// Writes queued bytes. False when the stream failed (it is then closed).
    bool Flush();
    std::size_t PendingOutput() const { return m_out.size() - m_outSent; }
    void Close();

private:
    int m_fd { -1 };
    bool m_connecting { false };
    std::string m_peerName;
    BleFraming m_framing;
    std::string m_out;
    std::size_t m_outSent { 0 };
};

} // namespace velquin::platform
