/*
 * Turns a kind, UUID and value into one length-prefixed frame, and cuts a byte stream back into
 * such frames however its pieces arrive. Feed joins each piece to the tail kept from the call
 * before, hands over complete frames in order and keeps the new tail. An unknown kind byte blocks
 * further reading until Reset, which also raises the generation that Feed compares after its
 * callbacks.
 */
#include "platform/link/BleFraming.h"

#include <cctype>

namespace velquin::platform {

bool BleFraming::IsUuid16(std::string_view uuid)
{
    if (uuid.size() != 4)
        return false;
    for (const char c : uuid)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool BleFraming::Encode(char kind, std::string_view uuid, std::string_view value, std::string& out)
{
    if ((kind != kWrite && kind != kValue) || !IsUuid16(uuid) || value.size() > kMaxValue)
        return false;
    out.reserve(out.size() + kHeaderSize + value.size());
    out += kind;
    out.append(uuid);
    out += static_cast<char>((value.size() >> 8) & 0xFF);
    out += static_cast<char>(value.size() & 0xFF);
    out.append(value);
    return true;
}

bool BleFraming::Feed(std::string_view bytes, const FrameFn& onFrame, const SkipFn& onSkip)
{
    if (m_broken)
        return false;
    // Work on a local buffer: a callback may reset this framing (its owner closed the stream).
    std::string buffer = std::move(m_partial);
    m_partial.clear();
    buffer.append(bytes);
    const unsigned generation = m_generation;
    std::size_t pos = 0;
    while (pos < buffer.size()) {
        const char kind = buffer[pos];
        // Checked before the header is complete, so a single wrong byte ends the reading without
        // waiting for six more.
        if (kind != kWrite && kind != kValue) {
            m_broken = true;
            return false;
        }
        if (buffer.size() - pos < kHeaderSize)
            break;
        const auto hi = static_cast<unsigned char>(buffer[pos + 5]);
        const auto lo = static_cast<unsigned char>(buffer[pos + 6]);
        // Big-endian: bytes 0x01 and 0x2C give 256 + 44 = 300.
        const std::size_t length = (static_cast<std::size_t>(hi) << 8) | lo;
        if (buffer.size() - pos < kHeaderSize + length)
            break;
        Frame frame;
        frame.kind = kind;
        frame.uuid = buffer.substr(pos + 1, 4);
        const std::size_t start = pos + kHeaderSize;
        // Moved past the frame before the checks below, so that each `continue` resumes at the
        // next kind byte.
        pos = start + length;
        // The length is intact, so a bad frame can be stepped over and the stream stays usable.
        if (!IsUuid16(frame.uuid)) {
            if (onSkip)
                onSkip("frame with a malformed UUID skipped (" + std::to_string(length) + " bytes)");
            // After a reset the rest of `buffer` belongs to the old stream; returning here keeps
            // it out of m_partial.
            if (m_generation != generation)
                return true;
            continue;
        }
        if (length > kMaxValue) {
            if (onSkip)
                onSkip("value of " + std::to_string(length) + " bytes for " + frame.uuid +
                       " skipped: the largest value is " + std::to_string(kMaxValue) + " bytes");
            if (m_generation != generation)
                return true;
            continue;
        }
        frame.value = buffer.substr(start, length);
        onFrame(std::move(frame));
        if (m_generation != generation)
            return true;
    }
    m_partial = buffer.substr(pos);
    return true;
}

void BleFraming::Reset()
{
    m_partial.clear();
    m_broken = false;
    ++m_generation;
}

} // namespace velquin::platform
