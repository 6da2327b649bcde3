/*
 * Runs one connected serial link: text lines go out, received messages come back, and listener
 * callbacks pass through one queue. Send converts, frames and writes a line, then queues its
 * confirmation instead of calling the listener. Read flushes waiting output, takes input in steps
 * and empties the queue after each, so handlers run inside it and may send or drop the link. Drop
 * voids received lines still queued; EndedByGlass and EndIfHungUp read what has arrived before
 * they close.
 */
#include "platform/link/SerialLineLink.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/app/Log.h"
#include "platform/link/LineFraming.h"
#include "platform/link/LinkSettings.h"

namespace velquin::platform {

namespace {

void Note(const std::string& text) { GetLog().Write("\nSerial: " + text); }
void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: Serial: " + text); }

} // namespace

// On false, `bytes` holds only the part converted so far and must not be sent.
bool SerialLineLink::ToLinkBytes(const std::string& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            continue;
        }
        // Only U+0080..U+00FF fit one byte: the two-byte sequences led by C2 or C3.
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= text.size())
            return false;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Joins the low bits of both bytes: U+00E9 comes as C3 A9, and C0 | 29 gives the single
        // byte E9.
        bytes += static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return true;
}

std::string SerialLineLink::FromLinkBytes(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            text += c;
        } else {
            // The reverse split: E9 becomes C3, then A9. Each byte value has such a form, so this
            // direction cannot fail.
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

void SerialLineLink::Take(LineSocket connection, std::string glass)
{
    m_connection = std::move(connection);
    m_glass = std::move(glass);
}

void SerialLineLink::Queue(Callback callback) { m_queued.push_back(std::move(callback)); }

void SerialLineLink::DeliverQueued()
{
    // A callback may queue more (a reply's DoneSendingEvent): those go out in this pass too.
    while (!m_queued.empty()) {
        // Taken off the queue before it runs, so a callback that queues more or delivers the queue
        // itself does not repeat this one.
        auto callback = std::move(m_queued.front());
        m_queued.pop_front();
        // Looked up for each callback, since an earlier one may have changed the listener; with
        // none set, the callback is discarded.
        if (SerialListener* listener = SerialComponent::Listener())
            callback(*listener);
    }
}

std::string SerialLineLink::Send(const std::string& line)
{
    if (!m_connection.IsOpen())
        return "not connected";
    std::string bytes;
    if (!ToLinkBytes(line, bytes)) {
        Warning("not sent: the line holds a character above U+00FF, which the link cannot carry: " + line);
        return "";
    }
    // The limit applies to converted bytes: 4096 characters of U+00E9 take 8192 bytes as UTF-8 but
    // 4096 here, and still fit.
    if (!LineFraming::IsSendable(bytes)) {
        Warning("not sent: a line with a line break or longer than " + std::to_string(LineFraming::kMaxMessage) +
                " bytes cannot travel as one message (" + std::to_string(bytes.size()) + " bytes).");
        return "";
    }
    if (!m_connection.Write(LineFraming::Frame(bytes))) {
        Drop("the glass's link failed while writing");
        return "write failed";
    }
    if (const std::size_t waiting = m_connection.PendingOutput(); waiting > GetLinkSettings().maxPendingOutput) {
        Warning("the glass " + m_connection.PeerName() + " does not read: " + std::to_string(waiting) +
                " bytes wait to be sent. The link is dropped.");
        Drop("the glass does not read what is sent");
        return "write failed";
    }
    // The line counts as sent once the socket has accepted it, although part may still wait for a
    // later Flush.
    Queue([line](SerialListener& listener) { listener.DoneSendingEvent(line); });
    return "sent";
}

void SerialLineLink::Read()
{
    if (!m_connection.IsOpen())
        return;
    if (m_connection.PendingOutput() && !m_connection.Flush()) {
        Drop("the glass's link failed while writing");
        return;
    }
    // A copy, because the name is logged after handlers have run, and they may have replaced the
    // connection.
    const std::string peer = m_connection.PeerName();
    const LinkSettings& settings = GetLinkSettings();
    const auto start = std::chrono::steady_clock::now();
    LineSocket::ReadResult result;
    // In steps, delivering each step's lines before the next, until nothing waits or the
    // frame's budget is spent: a flood waits in the socket (and slows the glass), not here.
    do {
        std::vector<std::string> lines;
        result = m_connection.Read(
            [&](std::string line) { lines.push_back(std::move(line)); },
            [&](std::size_t length) {
                Warning("discarded a message of " + std::to_string(length) + " bytes from the glass: longer than " +
                        std::to_string(LineFraming::kMaxMessage) + " bytes.");
            },
            settings.readStepBytes);
        // Lines already read are delivered unless this side drops the link first (a handler
        // that stops the link hears nothing more from that glass); a close by the glass keeps them.
        for (auto& line : lines)
            Queue([this, drops = m_localDrops, text = FromLinkBytes(line)](SerialListener& listener) {
                // With two lines queued, a handler of the first that leads to Drop raises the
                // count, and the second is then passed over.
                if (drops == m_localDrops)
                    listener.DoneReadingEvent(text);
            });
        // Comes before the loop test because handlers may close the link. With a step of 4096, a
        // read of 1000 bytes ends the loop, as nothing more waited. The budget is tested after a
        // step, so even a tiny budget lets one step through.
        DeliverQueued();
    } while (!result.closed && result.bytes >= settings.readStepBytes && m_connection.IsOpen() &&
             std::chrono::steady_clock::now() - start < settings.readBudget);
    // Stays false when a handler dropped the link, since Drop has then written its own note.
    if (result.closed) {
        if (result.unfinishedBytes)
            Warning("the glass closed the link in the middle of a message; " +
                    std::to_string(result.unfinishedBytes) + " bytes dropped.");
        Note("glass " + peer + " disconnected" + (result.error.empty() ? "" : ": " + result.error));
        m_glass.clear();
    }
}

void SerialLineLink::Drop(const std::string& why)
{
    // Makes a second drop harmless: it writes no second note and leaves the count alone.
    if (IsClosed())
        return;
    Note("glass " + m_connection.PeerName() + " disconnected: " + why);
    m_connection.Close();
    m_glass.clear();
    // Lines queued earlier carry the old count and are suppressed; a queued DoneSendingEvent
    // carries none and still goes out.
    ++m_localDrops;
}

void SerialLineLink::EndedByGlass(const std::string& why)
{
    if (IsClosed())
        return;
    Read(); // what the glass wrote before it went still counts
    // Read may have met the close itself, or a handler may have dropped the link; either has
    // already logged it.
    if (IsClosed())
        return;
    Note("glass " + m_connection.PeerName() + " disconnected: " + why);
    // The drop count stays as it is, so lines from the glass that are still queued would be
    // delivered.
    m_connection.Close();
    m_glass.clear();
}

void SerialLineLink::EndIfHungUp()
{
    if (!m_connection.IsOpen() || !m_connection.PeerHungUp())
        return;
    Read();
    // Read stops at its time budget, so the link can still be open with bytes unread; dropping it
    // gives those up.
    if (!IsClosed())
        Drop("the glass closed the link and connected again");
}

} // namespace velquin::platform
