// The glass's link of a classic serial component, whichever carries it (a TCP socket on the
// desktop, a descriptor BlueZ hands over): one connection at a time, its lines framed by
// LineFraming one byte per character (ISO 8859-1; app text is UTF-8), written and read with the
// same limits and warnings; and the listener callbacks the component queues, delivered from its
// pump. The components differ only in how a glass arrives and goes; what travels is this.
//
// Not a transport: it neither listens nor connects. The component hands it each connection (Take)
// and calls Read once a pump pass. `Glass()` is what names the connected glass to its component
// (a peer name, a D-Bus device path); it is emptied whenever the link ends. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/link/LineSocket.h"
#include "platform/link/SerialComponent.h"

namespace velquin::platform {

class SerialLineLink {
public:
    using Callback = std::function<void(SerialListener&)>;

    /// App text (UTF-8) as the bytes of the link, one per character; false when it holds a
    /// character above U+00FF or is not UTF-8.
    static bool ToLinkBytes(const std::string& text, std::string& bytes);
    /// Link bytes as app text: byte 233 becomes U+00E9.
    static std::string FromLinkBytes(const std::string& bytes);

    LineSocket& Connection() { return m_connection; }
    const LineSocket& Connection() const { return m_connection; }
    bool IsOpen() const { return m_connection.IsOpen(); }
    /// True once no connection is open or being made.
    bool IsClosed() const { return m_connection.GetState() == LineSocket::State::Closed; }
    const std::string& Glass() const { return m_glass; }
    /// Sets what names the glass of the connection (also while it is being made).
    void SetGlass(std::string glass) { m_glass = std::move(glass); }

    /// Makes `connection` the link's, its glass named `glass`.
    void Take(LineSocket connection, std::string glass);
    /// Queues a listener callback for the next DeliverQueued.
    void Queue(Callback callback);
    /// Delivers the queued callbacks to the app's listener, those they queue included.
    void DeliverQueued();
    bool HasQueued() const { return !m_queued.empty(); }

    /// Writes `line` as one message: "sent" (DoneSendingEvent queued); "not connected"; "" when
    /// the line cannot travel (warned, the link stays); "write failed" once the link was dropped
    /// (the write failed, or the glass lets too much wait unread).
    std::string Send(const std::string& line);
    /// Flushes what waits to be written, then reads the glass's lines in steps, delivering each
    /// step's lines before the next, until nothing waits or the frame's budget is spent. A close
    /// by the glass is noted and ends the link; the lines read before it still count.
    void Read();

    /// This side ends the link (noted with `why`); lines read but not yet delivered are dropped,
    /// so a handler that stops the link hears nothing more from that glass.
    void Drop(const std::string& why);
    /// The glass's side ended the link (`why`: BlueZ said so, the device went): what it wrote
    /// before still counts.
    void EndedByGlass(const std::string& why);
    /// For a glass that connects while the old link's glass has hung up unread: that link is over.
    void EndIfHungUp();

private:
    LineSocket m_connection;
    std::string m_glass;
    std::uint64_t m_localDrops { 0 }; ///< links dropped by this side
    std::deque<Callback> m_queued;
};

} // namespace velquin::platform
