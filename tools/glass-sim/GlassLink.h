// The glass simulator's link to the phone, whatever carries it: the classic serial link on a
// socket today, the Bluetooth LE link later. A mode (auto, script, interactive) sees only this:
// connection events, whole received messages, and whole messages to send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquin::glasssim {

struct LinkEvent {
    enum class Kind {
        Connected,    ///< the phone is reachable; messages can flow
        Line,         ///< one received message, `text` unchanged
        Disconnected, ///< the link dropped; `text` says why
        Note,         ///< something worth printing (a discarded message, a refused attempt)
    };
    Kind kind;
    std::string text;
};

class GlassLink {
public:
    virtual ~GlassLink() = default;

    /// Starts reaching for the phone and keeps trying (again after a drop) until Close. False
    /// with `error` set when the link cannot even start (an address that cannot be listened on).
    virtual bool Open(std::string* error) = 0;
    /// Drops the link and stops trying.
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    /// Sends `line` as one message. False when not connected or the line cannot be carried.
    virtual bool Send(std::string_view line) = 0;
    /// Puts `bytes` on the link as they are, without framing (for fault scripts).
    virtual bool SendRaw(std::string_view bytes) = 0;
    /// Waits at most `timeoutMs` for activity and appends what happened to `events`.
    virtual void Poll(int timeoutMs, std::vector<LinkEvent>& events) = 0;
    /// Where the link goes, for messages ("serial to 127.0.0.1:47800").
    virtual std::string Describe() const = 0;
};

} // namespace velquin::glasssim
