// Frames of the desktop Bluetooth LE link, shared by the phone's socket plugin and the glass
// simulator. A frame is 1 byte kind ('W' the central writes a characteristic, 'V' the peripheral
// updates a characteristic's value), 4 ASCII bytes of the 16-bit UUID ("2222"), 2 bytes big-endian
// length and the value bytes (at most 512, the largest attribute value). One value is one
// message: the bytes come out exactly as they went in, with no terminator added or removed.
//
// Not a socket and not a logger: the owner feeds the bytes it read and decides what to log.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velquin::platform {

class BleFraming {
public:
    static constexpr std::size_t kMaxValue = 512;
    static constexpr std::size_t kHeaderSize = 7;
    static constexpr char kWrite = 'W';
    static constexpr char kValue = 'V';

    struct Frame {
        char kind { kWrite };
        std::string uuid;  ///< four hex digits, as sent
        std::string value; ///< the bytes, unchanged
    };
    using FrameFn = std::function<void(Frame frame)>;
    /// Called once per frame that was skipped (bad UUID, value over kMaxValue), with the reason.
    using SkipFn = std::function<void(const std::string& reason)>;

    /// Splits `bytes` (the next piece of the stream) into frames, in order. False when the stream
    /// cannot be read any further (an unknown kind byte: the framing is lost); the owner should
    /// then drop the connection. Frames after such a byte are not delivered.
    bool Feed(std::string_view bytes, const FrameFn& onFrame, const SkipFn& onSkip = {});
    /// Bytes of an unfinished frame held so far.
    std::size_t PendingBytes() const { return m_partial.size(); }
    /// Forgets an unfinished frame (the stream ended or was replaced).
    void Reset();

    /// Appends the frame to `out`. False (and `out` unchanged) when `kind` is neither kWrite nor
    /// kValue, `uuid` is not four hex digits or `value` is longer than kMaxValue.
    static bool Encode(char kind, std::string_view uuid, std::string_view value, std::string& out);
    /// True for four ASCII hex digits ("2222", "a0B1").
    static bool IsUuid16(std::string_view uuid);

private:
    std::string m_partial;
    bool m_broken { false };
    unsigned m_generation { 0 }; ///< counts resets, so Feed notices one made from a callback
};

} // namespace velquin::platform
