// The UI script runner: drives the engine as a tester's finger would, one command a line, on app
// time. It only queues input on the Engine and reads the tree, so a unit test can run a script
// without a window; screenshots and log waits go through hooks that the host fills.
//
// Commands: wait S | wait-for PATH [TIMEOUT] | wait-text PATH TEXT [TIMEOUT] |
// wait-log TEXT [TIMEOUT] | click PATH | type PATH TEXT | toggle PATH on|off | slide PATH VALUE |
// touch-down X Y | touch-move X Y | touch-up | tilt X Y Z | screenshot FILE |
// expect-text PATH TEXT | expect-active PATH true|false | expect-interactable PATH true|false |
// wait-video FILE|none [TIMEOUT] | expect-video FILE|none | click-gui LABEL [TIMEOUT] |
// key NAME | expect-focus PATH|none | quit.
// A video counts once its picture has been shown; "none" means no video is open. Clicking a
// slider taps its middle. click-gui waits until an overlay (immediate-mode widgets) draws a
// button LABEL, clicks it through the overlay's pointer and ends when the click landed.
// key presses a key by its SDL name (Tab, Shift+Tab, Return, Escape, BackSpace, Left, Right, Up,
// Down, Home, End); in type's TEXT, "\n" is the Return key. '#' at a line's start or after white
// space outside quotes starts a comment. TEXT is the rest of the line; write it in double quotes
// to give a TIMEOUT after it, to keep spaces at its ends or to hold " #". A PATH with spaces is
// quoted too. Time-outs and waits count app time (with --fixed-dt, frames, not the wall clock).
// X and Y are canvas pixels (origin at the centre, y up).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Types.h"

namespace velquin::platform {
class Engine;
}

namespace velquin::host {

class UiScript {
public:
    static constexpr double kDefaultTimeout = 10.0;

    enum class Status { Running,
                        Finished,
                        Quit,
                        Failed };

    struct Hooks {
        /// Finds a trace containing the text from the absolute index `cursor`; moves the cursor
        /// past the match. Without it, wait-log fails.
        std::function<bool(std::string_view text, std::size_t& cursor)> findLog;
        /// Takes a screenshot of the window into a PNG file. Without it, screenshot fails.
        std::function<void(const std::string& file)> screenshot;
        /// The name of the video whose picture is shown, or empty. Without it, no video is ever shown.
        std::function<std::string()> shownVideo;
        /// Resizes the window to `width` x `height` pixels; an error when there is no window to
        /// resize. Without it, window-size fails.
        std::function<std::optional<std::string>(int width, int height)> resizeWindow;
    };

    /// Parses a script; on a malformed line returns "line N: ..." and keeps nothing.
    std::optional<std::string> Load(std::string_view text);
    /// Reads and parses a script file.
    std::optional<std::string> LoadFile(const std::filesystem::path& file);
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    /// Runs the commands that are due at the engine's time; call it before each Engine::Frame.
    /// After a command that queues input it returns, so the next one sees that input's effect.
    Status Advance(platform::Engine& engine);
    Status CurrentStatus() const { return m_status; }
    /// What was expected and what was found, when the status is Failed.
    const std::string& Failure() const { return m_failure; }

private:
    enum class Kind {
        Wait,
        WaitFor,
        WaitText,
        WaitLog,
        Click,
        Type,
        Toggle,
        Slide,
        TouchDown,
        TouchMove,
        TouchUp,
        Wheel,
        WindowSize,
        Tilt,
        Back,
        Screenshot,
        ExpectText,
        ExpectActive,
        ExpectInteractable,
        WaitVideo,
        ExpectVideo,
        ClickGui,
        Key,
        ExpectFocus,
        Describe,
        ExpectUnclipped,
        Quit
    };
    struct Command {
        int line { 0 };
        Kind kind { Kind::Quit };
        std::string verb;
        std::string path;
        std::string text;
        double number[3] { 0, 0, 0 };
        bool flag { false };
        double timeout { kDefaultTimeout };
        platform::Key key { platform::Key::Enter };
    };

    static std::optional<std::string> ParseLine(std::string_view line, Command& out);
    /// Runs one command; true when the script may go on to the next one in this call.
    bool Execute(platform::Engine& engine, const Command& command);
    /// True when the wait of `command` is over; fails the script on a time-out.
    bool WaitDone(platform::Engine& engine, const Command& command);
    void Fail(const Command& command, const std::string& message);
    /// The shown video's name, or "none".
    std::string ShownVideo() const;

    std::vector<Command> m_commands;
    std::size_t m_next { 0 };
    bool m_waiting { false };
    double m_waitStart { 0 };
    std::size_t m_logCursor { 0 };
    bool m_guiClickQueued { false };
    int m_touchId { 0 };
    platform::Vec2 m_lastTouch {};
    Status m_status { Status::Running };
    std::string m_failure;
    Hooks m_hooks;
};

} // namespace velquin::host
