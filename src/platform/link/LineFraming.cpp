/*
 * Cuts a byte stream that arrives in arbitrary pieces into messages, and builds the bytes for the
 * opposite direction. Feed carries an unfinished message from call to call, as its bytes or, once
 * it is over the limit, as a bare count; Reset drops both.
 */
#include "platform/link/LineFraming.h"

namespace velquin::platform {

void LineFraming::Feed(std::string_view bytes, const LineFn& onLine, const DiscardFn& onDiscard)
{
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        if (m_discarding) {
            m_discarded += piece.size();
        } else if (m_partial.size() + piece.size() > kMaxMessage) {
            // Keep nothing of an overlong message: only its length matters from here on.
            m_discarding = true;
            // With 4000 bytes held and a piece of 200, the count starts at 4200; a total of
            // exactly 4096 would still be kept.
            m_discarded = m_partial.size() + piece.size();
            m_partial.clear();
            m_partial.shrink_to_fit();
        } else {
            m_partial.append(piece);
        }
        if (newline == std::string_view::npos)
            return;
        if (m_discarding) {
            const std::size_t length = m_discarded;
            m_discarding = false;
            m_discarded = 0;
            if (onDiscard)
                onDiscard(length);
        } else {
            // The swap empties the member before the callback runs, so no finished message is
            // still held while onLine works.
            std::string line;
            line.swap(m_partial);
            onLine(std::move(line));
        }
        bytes.remove_prefix(newline + 1);
    }
}

void LineFraming::Reset()
{
    m_partial.clear();
    m_discarding = false;
    m_discarded = 0;
}

std::string LineFraming::Frame(std::string_view line)
{
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes += '\n';
    return bytes;
}

bool LineFraming::IsSendable(std::string_view line)
{
    return line.size() <= kMaxMessage && line.find('\n') == std::string_view::npos;
}

} // namespace velquin::platform
