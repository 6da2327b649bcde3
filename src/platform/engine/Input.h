// Touches and the accelerometer as the system reads them each frame. The host (or a test)
// queues touches on the Engine; the engine publishes them here during the frame's input phase,
// and a finger that is down without an event in a frame is published as resting (Stationary).
#pragma once

#include <vector>

#include "platform/engine/Types.h"

namespace velquin::platform {

enum class TouchPhase { Began,
                        Moved,
                        Stationary,
                        Ended,
                        Canceled };

/// A key: Backspace, Enter and the arrows, Home and End edit the focused text input (Enter
/// presses a focused button); Tab and BackTab (Shift+Tab) move the focus through the screen's
/// fields and buttons; Back is the Escape key on the desktop, the back key on Android. Page Up and
/// Down, and Up, Down, Home and End that no focused field takes, scroll (Scrollable).
enum class Key { Backspace,
                 Enter,
                 Back,
                 Tab,
                 BackTab,
                 Left,
                 Right,
                 Up,
                 Down,
                 Home,
                 End,
                 PageUp,
                 PageDown };

struct Touch {
    int id { 0 };
    Vec2 position {}; ///< canvas pixels, origin at the centre, y up
    TouchPhase phase { TouchPhase::Began };
};

class Input {
public:
    /// The touches of the current frame.
    static const std::vector<Touch>& Touches();
    static int TouchCount() { return static_cast<int>(Touches().size()); }
    /// Acceleration in g along the device's axes; (0, -1, 0) for a phone held upright.
    static Vec3 Acceleration();
    static void SetAcceleration(Vec3 acceleration);
};

} // namespace velquin::platform
