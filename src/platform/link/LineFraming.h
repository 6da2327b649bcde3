// "\n" framing of the classic link's byte stream, shared by the phone's socket component and the
// glass simulator. A message is its bytes followed by "\n"; the bytes before each "\n" come out
// unchanged (no trimming: a "\r" stays, bytes above 127 and NUL stay). A message longer than
// kMaxMessage bytes is discarded up to its "\n" and counted, so the stream stays usable.
//
// Not a socket and not a logger: the owner feeds it the bytes it read and decides what to log.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velquin::platform {

class LineFraming {
public:
    /// The longest message, in bytes, without its "\n".
    static constexpr std::size_t kMaxMessage = 4096;

    using LineFn = std::function<void(std::string line)>;
    /// Called once per discarded message, when its "\n" arrives, with its length in bytes.
    using DiscardFn = std::function<void(std::size_t length)>;

    /// Splits `bytes` (the next piece of the stream) into messages: `onLine` gets each complete
    /// message in order; `onDiscard` each message over the limit.
    void Feed(std::string_view bytes, const LineFn& onLine, const DiscardFn& onDiscard = {});
    /// Bytes of an unfinished message held so far (counting the dropped part of an overlong one).
    std::size_t PendingBytes() const { return m_discarding ? m_discarded : m_partial.size(); }
    /// Forgets an unfinished message (the stream ended or was replaced).
    void Reset();

    /// The bytes that carry `line` as one message: the line and "\n".
    static std::string Frame(std::string_view line);
    /// True when `line` can travel as one message: no "\n" and at most kMaxMessage bytes.
    static bool IsSendable(std::string_view line);

private:
    std::string m_partial;
    bool m_discarding { false };
    std::size_t m_discarded { 0 };
};

} // namespace velquin::platform
