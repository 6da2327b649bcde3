/*
 * Joins a StreamSocket to a LineFraming: chunks read from the socket go straight into the framing,
 * which calls back for each finished message. A message split over two reads waits in the framing,
 * so closing the socket also resets the framing.
 */
#include "platform/link/LineSocket.h"

#include <array>
#include <utility>

namespace velquin::platform {

LineSocket::LineSocket(int fd, std::string peerName) : m_socket(fd, std::move(peerName)) { }

LineSocket LineSocket::ConnectTo(const SocketAddress& address, std::string* error)
{
    return LineSocket(StreamSocket::ConnectTo(address, error));
}

LineSocket::ReadResult LineSocket::Read(const LineFraming::LineFn& onLine,
                                        const LineFraming::DiscardFn& onDiscard, std::size_t maxBytes)
{
    ReadResult result;
    // A socket that is not open, even one still connecting, gives an empty result with closed
    // false.
    if (!m_socket.IsOpen())
        return result;
    std::array<char, 65536> buffer;
    auto countingLine = [&](std::string line) {
        ++result.lines;
        onLine(std::move(line));
    };
    const auto read = m_socket.Read(buffer, maxBytes,
                                    [&](std::string_view bytes) { m_framing.Feed(bytes, countingLine, onDiscard); });
    result.bytes = read.bytes;
    if (read.closed) {
        result.closed = true;
        result.error = read.error;
        // Taken before Reset, which sets the count to zero.
        result.unfinishedBytes = m_framing.PendingBytes();
        m_framing.Reset();
    }
    return result;
}

void LineSocket::Close()
{
    m_socket.Close();
    m_framing.Reset();
}

} // namespace velquin::platform
