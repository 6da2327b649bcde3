/*
 * Joins a stream socket to the framing: Send encodes a value and writes it, Read feeds received
 * bytes to the framing and passes frames on. After ConnectTo, PollConnect is called until it
 * returns true; Read returns an empty result before that. Closing also resets the framing, so no
 * half frame outlives its connection.
 */
#include "platform/link/BleStream.h"

#include <array>
#include <utility>

namespace velquin::platform {

BleStream BleStream::ConnectTo(const SocketAddress& address, std::string* error)
{
    return BleStream(StreamSocket::ConnectTo(address, error));
}

bool BleStream::PollConnect(std::string* error)
{
    if (m_socket.IsClosed())
        return false;
    if (m_socket.IsOpen())
        return true;
    if (m_socket.PollConnect(error) != StreamSocket::State::Open)
        return false;
    Flush();
    // Asked again because the flush may have changed the socket's state.
    return m_socket.IsOpen();
}

BleStream::ReadResult BleStream::Read(const BleFraming::FrameFn& onFrame, const BleFraming::SkipFn& onSkip,
                                      std::size_t maxBytes)
{
    ReadResult result;
    if (!IsOpen())
        return result;
    std::array<char, 16384> buffer;
    auto counting = [&](BleFraming::Frame frame) {
        // Counts delivered frames; skipped ones go to onSkip and are not included.
        ++result.frames;
        onFrame(std::move(frame));
    };
    const auto read = m_socket.Read(buffer, maxBytes, [&](std::string_view bytes) {
        const bool readable = m_framing.Feed(bytes, counting, onSkip);
        if (!readable && m_socket.IsOpen()) { // unless the owner closed us from a callback
            result.garbled = true;
            Close();
        }
    });
    result.bytes = read.bytes;
    if (read.closed) {
        result.error = read.error;
        m_framing.Reset();
    }
    result.closed = read.closed || result.garbled;
    return result;
}

bool BleStream::Send(char kind, std::string_view uuid, std::string_view value)
{
    if (m_socket.IsClosed())
        return false;
    // Encode appends, so the previous frame must be cleared from the reused buffer first.
    m_frame.clear();
    if (!BleFraming::Encode(kind, uuid, value, m_frame))
        return false;
    return m_socket.Write(m_frame);
}

void BleStream::Close()
{
    m_socket.Close();
    m_framing.Reset();
}

} // namespace velquin::platform
