// The persistent controller of the link, and the glass-result mailbox that the dispatcher fills
// and the round controller reads once a frame. (Being built: the mailbox and its events so far;
// the persistent-object behaviour joins this class.)
#pragma once

#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace velquin {

class ParentAppMessageHandler : public platform::Component {
public:
    /// The mailbox events; the round controller uses them to simulate glass events.
    enum class Message : std::int32_t {
        MAKE_A_FACE = 0,
        FACE_DETECTED = 1,
        TARGET_EMOTION_CONFIRMED = 2,
        FACE_LOST = 3,
        CHILD_CORRECT = 4,
        CHILD_INCORRECT = 5,
        BT_CONNECTION_LOST = 6,
        BT_RECONNECTED = 7,
        OTHER = 8,
    };

    /// The mailbox text of `message` ("Make a Face Screen", "Face detected", ...).
    static const char* MessageText(Message message);

    /// The latest glass event or controller state; "Result" at start. A newer write replaces an
    /// older one: there is no queue.
    static std::string ParentAppResult;
    /// The last heart rate received with "HR:", as text; empty at start.
    static std::string HeartRate;
};

} // namespace velquin
