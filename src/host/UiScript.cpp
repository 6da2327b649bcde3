/*
 * Turns a text of one command a line into a list of commands and plays it against the engine. Load
 * parses the whole text through ParseLine first and replaces the list only when no line has an
 * error. Advance, called again as frames pass, works through the list from m_next: waits go to
 * WaitDone, which is asked anew at each call until it is done, and the other commands go once to
 * Execute. Execute either lets the next command follow in the same call or ends the call, so that
 * queued input can take effect first. A failure or a quit changes m_status, which stops the loop
 * until another Load. Resizing the window, taking a screenshot, searching the log and naming the
 * shown video go through m_hooks.
 */
#include "host/UiScript.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/engine/Accessibility.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/Input.h"
#include "platform/engine/Widgets.h"
#include "screens/ClippedTexts.h"

namespace velquin::host {

using platform::Engine;
using platform::GameObject;

namespace {

// The result is a view into the same characters, so it lives only as long as they do. '\r' is cut
// at the back only: Load splits at '\n', which leaves one at the end of each line of a CRLF
// script.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The next token of `rest`: a quoted run or up to white space. False when the quote is not closed.
bool NextToken(std::string_view& rest, std::string& token)
{
    rest = Trim(rest);
    token.clear();
    // True with an empty token means that nothing was left. Callers that need a token must
    // therefore test it for emptiness as well as the result.
    if (rest.empty())
        return true;
    if (rest.front() == '"') {
        const auto close = rest.find('"', 1);
        // On failure the token is empty and `rest` keeps the open quote, so ParseLine's last check
        // can still report it.
        if (close == std::string_view::npos)
            return false;
        // The quotes are dropped and there is no escape for one inside. For `"a b" 5` the closing
        // quote is at 4, so the token is the 3 characters from 1, `a b`, and ` 5` stays in `rest`.
        token = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        return true;
    }
    const auto end = rest.find_first_of(" \t");
    token = std::string(rest.substr(0, end));
    // The last token of a line has no white space after it; remove_prefix must not be given npos,
    // which is larger than the view.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return true;
}

// The whole text must be a number: "12x" fails because strtod stops at the x. `out` is written
// even on failure, so it counts only when the result is true.
bool ParseNumber(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // For an empty text strtod leaves `end` at the terminating zero, which would pass as a full
    // match; the test for emptiness rules that out.
    return !text.empty() && end && *end == '\0';
}

// The match is exact, case included, and `out` keeps its value when neither word matches.
bool ParseBool(const std::string& text, const char* yes, const char* no, bool& out)
{
    if (text == yes) {
        out = true;
        return true;
    }
    if (text == no) {
        out = false;
        return true;
    }
    return false;
}

// The whole label text of `object` or of its first descendant with a label; a text input's text.
std::optional<std::string> TextOf(const GameObject& object)
{
    // A label wins over a text input when both are found. An empty label gives an empty string,
    // which callers tell apart from nullopt, reported as "no label".
    if (auto* label = object.GetComponentInChildren<platform::Label>())
        return label->text;
    if (auto* input = object.GetComponentInChildren<platform::TextInput>())
        return input->text;
    return std::nullopt;
}

// The interactable flag of the object's control, or nothing when it has none.
std::optional<bool> InteractableOf(const GameObject& object)
{
    // Only the object itself is searched, not its children, so a script must name the control and
    // not a parent of it.
    if (auto* b = object.GetComponent<platform::Button>())
        return b->interactable;
    if (auto* t = object.GetComponent<platform::Toggle>())
        return t->interactable;
    if (auto* i = object.GetComponent<platform::TextInput>())
        return i->interactable;
    if (auto* s = object.GetComponent<platform::Slider>())
        return s->interactable;
    return std::nullopt;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// A stream prints 5 as "5" and 2.5 as "2.5", where std::to_string would give six decimals.
std::string Seconds(double s)
{
    std::ostringstream out;
    out << s << " s";
    return out.str();
}
const char* YesNo(bool b) { return b ? "true" : "false"; }

// A key by its SDL name, any case ("BackSpace" and "Backspace" alike).
std::optional<platform::Key> KeyNamed(std::string name)
{
    // tolower is undefined for negative values other than EOF, which a plain char can hold for a
    // non-ASCII byte; hence the cast to unsigned char.
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    using platform::Key;
    static const std::pair<const char*, Key> kKeys[] = {
        { "tab", Key::Tab },
        { "shift+tab", Key::BackTab },
        { "return", Key::Enter },
        { "enter", Key::Enter },
        { "escape", Key::Back },
        { "backspace", Key::Backspace },
        { "left", Key::Left },
        { "right", Key::Right },
        { "up", Key::Up },
        { "down", Key::Down },
        { "home", Key::Home },
        { "end", Key::End },
        { "pageup", Key::PageUp },
        { "pagedown", Key::PageDown },
    };
    for (const auto& [keyName, key] : kKeys)
        if (name == keyName)
            return key;
    return std::nullopt;
}

// The line without its comment: from a '#' after white space, outside quotes.
std::string_view WithoutComment(std::string_view line)
{
    // In `type A "x # y" # note` the first '#' is inside quotes and stays, and the second ends the
    // line. The '#' of `A#1` stays too, since no white space comes before it.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// The path of `object` from its root, names joined by "/".
std::string PathOf(const GameObject& object)
{
    // Built from the leaf up: for C in B in A the path goes from "C" to "B/C" to "A/B/C".
    std::string path = object.Name();
    for (const GameObject* at = object.Parent(); at; at = at->Parent())
        path = at->Name() + "/" + path;
    return path;
}

} // namespace

// Returns the error message, or nothing when the line is good. On an error `c` may be partly
// filled and must be dropped, as Load does. `rest` shrinks as each argument is taken, so the
// arguments must be read in the order they are written.
std::optional<std::string> UiScript::ParseLine(std::string_view line, Command& c)
{
    std::string_view rest = line;
    std::string verb;
    NextToken(rest, verb);
    c.verb = verb;
    struct Verb {
        const char* name;
        Kind kind;
    };
    static constexpr Verb kVerbs[] = {
        { "wait", Kind::Wait },
        { "wait-for", Kind::WaitFor },
        { "wait-text", Kind::WaitText },
        { "wait-log", Kind::WaitLog },
        { "click", Kind::Click },
        { "type", Kind::Type },
        { "toggle", Kind::Toggle },
        { "slide", Kind::Slide },
        { "touch-down", Kind::TouchDown },
        { "touch-move", Kind::TouchMove },
        { "touch-up", Kind::TouchUp },
        { "wheel", Kind::Wheel },
        { "window-size", Kind::WindowSize },
        { "tilt", Kind::Tilt },
        { "back", Kind::Back },
        { "screenshot", Kind::Screenshot },
        { "expect-text", Kind::ExpectText },
        { "expect-active", Kind::ExpectActive },
        { "expect-interactable", Kind::ExpectInteractable },
        { "wait-video", Kind::WaitVideo },
        { "expect-video", Kind::ExpectVideo },
        { "click-gui", Kind::ClickGui },
        { "key", Kind::Key },
        { "expect-focus", Kind::ExpectFocus },
        { "describe", Kind::Describe },
        { "expect-unclipped", Kind::ExpectUnclipped },
        { "quit", Kind::Quit },
    };
    bool known = false;
    for (const auto& v : kVerbs)
        if (verb == v.name) {
            c.kind = v.kind;
            known = true;
        }
    // The switch below relies on c.kind, which is set only for a known verb, so an unknown one has
    // to leave here.
    if (!known)
        return "unknown command '" + verb + "'";

    std::string token;
    // A path with spaces in its names has to be quoted, since an unquoted token ends at the first
    // white space.
    auto path = [&]() -> std::optional<std::string> {
        if (!NextToken(rest, c.path) || c.path.empty())
            return verb + " needs a PATH";
        return std::nullopt;
    };
    // TEXT: quoted (then an optional timeout may follow) or the rest of the line.
    auto text = [&](bool timeoutAllowed) -> std::optional<std::string> {
        // Trimmed first, so that the test for an opening quote sees the first character of TEXT
        // and not the space after the previous argument.
        rest = Trim(rest);
        if (!rest.empty() && rest.front() == '"') {
            if (!NextToken(rest, c.text))
                return verb + ": the quote of TEXT is not closed";
            std::string t;
            NextToken(rest, t);
            if (!t.empty()) {
                // In `wait-text A "Hi" 3` the text is `Hi` and the timeout 3 seconds. For a verb
                // without a timeout, such as expect-text, the same 3 is an error.
                if (!timeoutAllowed || !ParseNumber(t, c.timeout) || c.timeout < 0)
                    return verb + ": unexpected '" + t + "' after TEXT";
            }
            rest = {};
        } else {
            // Unquoted text takes everything left, so it cannot carry a timeout: `wait-text A
            // Ready 3` waits for the text `Ready 3`.
            c.text = std::string(rest);
            rest = {};
        }
        return std::nullopt;
    };
    // A missing number gives an empty token, which ParseNumber refuses, so too few numbers and a
    // malformed one give the same message. c.number needs room for the largest `n` passed below,
    // 3.
    auto numbers = [&](int n) -> std::optional<std::string> {
        for (int i = 0; i < n; ++i)
            if (!NextToken(rest, token) || !ParseNumber(token, c.number[i]))
                return verb + " needs " + std::to_string(n) + " number(s)";
        return std::nullopt;
    };
    // Without a token c.timeout keeps the value Command gave it.
    auto optionalTimeout = [&]() -> std::optional<std::string> {
        NextToken(rest, token);
        if (!token.empty() && (!ParseNumber(token, c.timeout) || c.timeout < 0))
            return verb + ": TIMEOUT must be seconds, not '" + token + "'";
        return std::nullopt;
    };

    std::optional<std::string> error;
    switch (c.kind) {
    case Kind::Wait:
        error = numbers(1);
        if (!error && c.number[0] < 0)
            error = "wait needs a duration of zero or more seconds";
        break;
    case Kind::WaitFor:
        // Arguments are parsed in turn and the first error wins: the timeout is looked at only
        // when the path was good.
        if (!(error = path()))
            error = optionalTimeout();
        break;
    case Kind::WaitText:
        if (!(error = path()))
            error = text(true);
        break;
    case Kind::WaitLog:
    case Kind::ClickGui:
        error = text(true);
        // Text that is missing and text written as `""` both end up empty, and both are refused
        // here.
        if (!error && c.text.empty())
            error = verb + (c.kind == Kind::ClickGui ? " needs a LABEL" : " needs a TEXT");
        break;
    case Kind::ExpectText:
    case Kind::Type:
        // Empty text is allowed for these two: `expect-text A` checks that the label of A is
        // empty.
        if (!(error = path()))
            error = text(false);
        break;
    case Kind::Click:
        error = path();
        break;
    case Kind::Toggle:
        if (!(error = path())) {
            NextToken(rest, token);
            if (!ParseBool(token, "on", "off", c.flag))
                error = "toggle needs on or off, not '" + token + "'";
        }
        break;
    case Kind::ExpectActive:
    case Kind::ExpectInteractable:
        if (!(error = path())) {
            NextToken(rest, token);
            if (!ParseBool(token, "true", "false", c.flag))
                error = verb + " needs true or false, not '" + token + "'";
        }
        break;
    case Kind::Slide:
        if (!(error = path()))
            error = numbers(1);
        break;
    case Kind::TouchDown:
    case Kind::TouchMove:
        error = numbers(2);
        break;
    case Kind::WindowSize:
        error = numbers(2);
        // Fractions from 1 up pass, and Execute cuts them when it casts to int: 640.9 becomes 640.
        if (!error && (c.number[0] < 1 || c.number[1] < 1 || c.number[0] > 8192 || c.number[1] > 8192))
            error = "window-size needs a width and a height of 1 to 8192 pixels";
        break;
    case Kind::Wheel:
    case Kind::Tilt:
        error = numbers(3);
        break;
    case Kind::Screenshot:
        if (!NextToken(rest, c.path) || c.path.empty())
            error = "screenshot needs a FILE";
        break;
    case Kind::WaitVideo:
    case Kind::ExpectVideo:
        // The word none is kept as it is and compared with what ShownVideo returns when no video
        // is shown.
        if (!NextToken(rest, c.path) || c.path.empty())
            error = verb + " needs a FILE or none";
        else if (c.kind == Kind::WaitVideo)
            error = optionalTimeout();
        break;
    case Kind::Key:
        NextToken(rest, token);
        if (const auto key = KeyNamed(token))
            c.key = *key;
        else
            error = "key needs a key name (Tab, Shift+Tab, Return, Escape, BackSpace, Left, Right, Up, Down, "
                    "Home, End, PageUp, PageDown), not '" +
                    token + "'";
        break;
    case Kind::ExpectFocus:
        // The path may be the word none, which Execute takes as "nothing has the focus".
        error = path();
        break;
    case Kind::Describe:
        NextToken(rest, c.path); // optional FILE
        break;
    case Kind::TouchUp:
    case Kind::Back:
    case Kind::ExpectUnclipped:
    case Kind::Quit:
        break;
    }
    // Catches surplus arguments, and also an unclosed quote where the result of NextToken was not
    // looked at: `describe "out` leaves c.path empty and the quote in `rest`, and is refused here.
    if (!error && !Trim(rest).empty())
        error = verb + ": unexpected '" + std::string(Trim(rest)) + "'";
    return error;
}

// Commands collect in a local list and the members change only at the end, so a script with an
// error leaves the one loaded before, and its progress, as they were.
std::optional<std::string> UiScript::Load(std::string_view text)
{
    std::vector<Command> commands;
    int number = 0;
    std::size_t start = 0;
    // `start` moves past the '\n' or, after the last line, past the end of the text, which ends
    // the loop. For "a\n" it goes 0, 2, 3: the line "a", then an empty one that is skipped.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // The comment goes first, then the trim, so the spaces that stood before a '#' are cut too
        // and a line with only a comment becomes empty.
        const std::string_view line = Trim(WithoutComment(text.substr(start, end - start)));
        // Counted before empty lines are skipped, so the number in a message matches the line in
        // an editor, starting from 1.
        ++number;
        start = end + 1;
        if (line.empty())
            continue;
        Command c;
        c.line = number;
        if (auto error = ParseLine(line, c))
            return "line " + std::to_string(number) + ": " + *error;
        // The search is for the two characters backslash and n, and only in typed text; other
        // commands keep them as written.
        if (c.kind != Kind::Type || c.text.find("\\n") == std::string::npos) {
            commands.push_back(std::move(c));
            continue;
        }
        // "\n" in a typed text is the Return key, pressed in a frame of its own after the text
        // before it (as a person would), so the form has seen that text when Return comes.
        std::size_t from = 0;
        // `type F ab\ncd` becomes three commands: type `ab`, the key Enter, type `cd`. Each is a
        // copy of `c`, so a failure in any of them names the same script line and verb.
        for (std::size_t at = c.text.find("\\n"); at != std::string::npos; at = c.text.find("\\n", from)) {
            Command piece = c;
            piece.text = c.text.substr(from, at - from);
            commands.push_back(piece);
            Command enter = c;
            enter.kind = Kind::Key;
            enter.key = platform::Key::Enter;
            commands.push_back(enter);
            from = at + 2;
        }
        c.text = c.text.substr(from);
        commands.push_back(std::move(c));
    }
    // From here the new script replaces the old one. The flags of a half-finished wait or overlay
    // click are cleared with it, or the first wait of the new script would count from the old
    // start time.
    m_commands = std::move(commands);
    m_next = 0;
    m_waiting = false;
    m_guiClickQueued = false;
    m_status = Status::Running;
    m_failure.clear();
    return std::nullopt;
}

// An empty file loads as a script without commands, and the next Advance then returns Finished.
std::optional<std::string> UiScript::LoadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "cannot read " + file.string();
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (auto error = Load(buffer.str()))
        return file.string() + ": " + *error;
    return std::nullopt;
}

// Only records the failure: the caller must still return false. Because the status is no longer
// Running, further calls of Advance do nothing and keep returning Failed.
void UiScript::Fail(const Command& command, const std::string& message)
{
    m_status = Status::Failed;
    m_failure = "ui-script line " + std::to_string(command.line) + ": " + command.verb + " " + message;
}

// An unset hook and an empty name both read as "none", so a script can expect or wait for that
// word.
std::string UiScript::ShownVideo() const
{
    const std::string name = m_hooks.shownVideo ? m_hooks.shownVideo() : std::string {};
    return name.empty() ? "none" : name;
}

UiScript::Status UiScript::Advance(Engine& engine)
{
    // Several commands can run in one call. The loop is left when a wait is not over, when Execute
    // returns false, or when the status changes.
    while (m_status == Status::Running) {
        if (m_next >= m_commands.size()) {
            m_status = Status::Finished;
            break;
        }
        // A reference into m_commands: a hook called while it is in use must not call Load on this
        // object, which would replace the list under it.
        const Command& command = m_commands[m_next];
        if (command.kind == Kind::Wait || command.kind == Kind::WaitFor || command.kind == Kind::WaitText ||
            command.kind == Kind::WaitLog || command.kind == Kind::WaitVideo || command.kind == Kind::ClickGui) {
            // The start is taken once, when the wait is first reached, and later calls measure
            // from it. Taking it at each call would keep the waited time at zero.
            if (!m_waiting) {
                m_waiting = true;
                m_waitStart = engine.Time();
            }
            if (!WaitDone(engine, command))
                break;
            // Cleared so that the next wait takes its own start time. The loop goes on at once, so
            // the command after a finished wait runs in the same call.
            m_waiting = false;
            ++m_next;
            continue;
        }
        // Moved on before Execute, since false from it mostly means "go on in a later call" and
        // the command must not run twice.
        ++m_next;
        if (!Execute(engine, command))
            break;
    }
    return m_status;
}

// True when the wait is over; false while it goes on and also when it has failed, which Advance
// tells apart by m_status. The condition is tested before the timeout, so it is tested once even
// with a timeout of 0, and one that comes true late but before a check still passes.
bool UiScript::WaitDone(Engine& engine, const Command& c)
{
    const double waited = engine.Time() - m_waitStart;
    // A small slack so that waits summed from float frame lengths do not lose a frame.
    if (c.kind == Kind::Wait)
        return waited >= c.number[0] - 1e-9;

    bool done = false;
    std::string found;
    if (c.kind == Kind::ClickGui) {
        // First the button must be drawn; then its press and release go to the overlay, and the
        // command ends once both have reached it (the click has happened).
        if (m_guiClickQueued) {
            if (platform::ImmediateGui::PointerPending())
                return false;
            m_guiClickQueued = false;
            return true;
        }
        if (const platform::GuiRect* rect = platform::ImmediateGui::FindButton(c.text)) {
            // A button at x 10 with a width of 40 is pressed at x 30. Press and release use the
            // same point, so both fall on the button as it was drawn.
            const platform::Vec2 centre { rect->x + rect->width / 2, rect->y + rect->height / 2 };
            platform::ImmediateGui::QueuePointer(centre, true);
            platform::ImmediateGui::QueuePointer(centre, false);
            // Remembered across calls: without it the next call would find the button again and
            // queue a second click.
            m_guiClickQueued = true;
            return false;
        }
        found = platform::ImmediateGui::DrawnButtons();
    } else if (c.kind == Kind::WaitFor) {
        // Find answers for a shown object and FindAny for a hidden one too, which is how the
        // message tells hidden from missing.
        done = engine.Find(c.path) != nullptr;
        found = engine.FindAny(c.path) ? "it hidden" : "no such object";
    } else if (c.kind == Kind::WaitText) {
        // Looked up with FindAny, so the text of a hidden object ends this wait as well; a script
        // that needs it visible has to ask for that separately.
        const GameObject* object = engine.FindAny(c.path);
        const auto text = object ? TextOf(*object) : std::nullopt;
        done = text && *text == c.text;
        found = !object ? "no such object" : text ? Quote(*text)
                                                  : "no label";
    } else if (c.kind == Kind::WaitVideo) {
        found = ShownVideo();
        done = found == c.path;
        // Quoted for the message only after the comparison, which needs the bare name.
        found = Quote(found);
    } else {
        // Without a log to search no amount of waiting helps, so this fails at once and not at the
        // timeout.
        if (!m_hooks.findLog) {
            Fail(c, Quote(c.text) + ": no log to read");
            return false;
        }
        // The cursor is a member, so successive wait-log commands hand the hook the same one and
        // do not start with a fresh cursor.
        done = m_hooks.findLog(c.text, m_logCursor);
        found = "no such line";
    }
    if (done)
        return true;
    // The same slack as for a plain wait: at a timeout of 2, a sum of frame lengths that lands a
    // hair above 2 is not yet a timeout.
    if (waited > c.timeout + 1e-9) {
        if (c.kind == Kind::WaitLog)
            Fail(c, "timed out after " + Seconds(c.timeout) + ": expected a line containing " +
                        Quote(c.text) + ", found " + found);
        else if (c.kind == Kind::WaitVideo)
            Fail(c, "timed out after " + Seconds(c.timeout) + ": expected " + Quote(c.path) + ", found " + found);
        else if (c.kind == Kind::ClickGui)
            Fail(c, Quote(c.text) + ": timed out after " + Seconds(c.timeout) +
                        ": expected an overlay button with that label, found " + found);
        else if (c.kind == Kind::WaitText)
            Fail(c, c.path + ": timed out after " + Seconds(c.timeout) + ": expected " +
                        Quote(c.text) + ", found " + found);
        else
            Fail(c, c.path + ": timed out after " + Seconds(c.timeout) +
                        ": expected it shown, found " + found);
    }
    return false;
}

// True lets the next command run in the same call of Advance. False ends the call, either because
// a frame should pass before the next command or because the command failed or quit; m_status says
// which.
bool UiScript::Execute(Engine& engine, const Command& c)
{
    using platform::Touch;
    using platform::TouchPhase;
    switch (c.kind) {
    case Kind::Click: {
        GameObject* object = engine.Find(c.path);
        if (!object) {
            Fail(c, c.path + ": expected a shown control, found " +
                        (engine.FindAny(c.path) ? "it hidden" : "no such object"));
            return false;
        }
        // An absent value means no control on the object, and false a control that is disabled;
        // each has its own message.
        const auto interactable = InteractableOf(*object);
        if (!interactable) {
            Fail(c, c.path + ": expected a button or control, found none on it");
            return false;
        }
        if (!*interactable) {
            Fail(c, c.path + ": expected an interactable control, found it not interactable");
            return false;
        }
        if (object->GetComponent<platform::Slider>()) {
            // A slider moves where it is touched: tap its middle.
            Touch touch;
            touch.id = m_touchId;
            touch.position = object->WorldRect().centre;
            touch.phase = TouchPhase::Began;
            engine.QueueTouch(touch);
            touch.phase = TouchPhase::Ended;
            engine.QueueTouch(touch);
            return false;
        }
        engine.QueueClick(*object);
        return false;
    }
    case Kind::Type: {
        GameObject* object = engine.Find(c.path);
        auto* input = object ? object->GetComponent<platform::TextInput>() : nullptr;
        if (!input || !input->interactable) {
            Fail(c, c.path + ": expected a shown, interactable text input, found " +
                        (!object ? "none shown" : !input ? "no text input"
                                                         : "it not interactable"));
            return false;
        }
        engine.QueueClick(*object); // focuses it, as a tap would
        // The text is queued without a target, so the click that gives the input the focus has to
        // come before it.
        engine.QueueText(c.text);
        return false;
    }
    case Kind::Toggle: {
        GameObject* object = engine.Find(c.path);
        auto* toggle = object ? object->GetComponent<platform::Toggle>() : nullptr;
        if (!toggle || !toggle->interactable) {
            Fail(c, c.path + ": expected a shown, interactable toggle, found " +
                        (!object ? "none shown" : !toggle ? "no toggle"
                                                          : "it not interactable"));
            return false;
        }
        // Clicked only when the state differs, so the command sets a state and does not flip it:
        // `toggle A on` on a toggle that is already on queues nothing.
        if (toggle->isOn != c.flag)
            engine.QueueClick(*object);
        return false;
    }
    case Kind::Slide: {
        GameObject* object = engine.Find(c.path);
        auto* slider = object ? object->GetComponent<platform::Slider>() : nullptr;
        if (!slider || !slider->interactable) {
            Fail(c, c.path + ": expected a shown, interactable slider, found " +
                        (!object ? "none shown" : !slider ? "no slider"
                                                          : "it not interactable"));
            return false;
        }
        // The value is set directly, with no touch queued; a script that wants to test dragging
        // uses the touch commands.
        slider->SetValue(static_cast<float>(c.number[0]));
        return false;
    }
    case Kind::TouchDown:
    case Kind::TouchMove: {
        Touch touch;
        touch.id = m_touchId;
        touch.position = { static_cast<float>(c.number[0]), static_cast<float>(c.number[1]) };
        touch.phase = c.kind == Kind::TouchDown ? TouchPhase::Began : TouchPhase::Moved;
        // Kept for touch-up, which takes no coordinates: after `touch-down 10 20` and `touch-move
        // 50 20` the touch ends at 50, 20.
        m_lastTouch = touch.position;
        engine.QueueTouch(touch);
        return false;
    }
    case Kind::TouchUp: {
        Touch touch;
        touch.id = m_touchId;
        touch.position = m_lastTouch;
        touch.phase = TouchPhase::Ended;
        engine.QueueTouch(touch);
        return false;
    }
    case Kind::WindowSize:
        if (!m_hooks.resizeWindow) {
            Fail(c, "no window to resize");
            return false;
        }
        // The hook returns a message when the resize failed and nothing when it worked.
        if (auto error = m_hooks.resizeWindow(static_cast<int>(c.number[0]), static_cast<int>(c.number[1]))) {
            Fail(c, *error);
            return false;
        }
        return false;
    case Kind::Wheel:
        engine.QueueWheel({ static_cast<float>(c.number[0]), static_cast<float>(c.number[1]) },
                          static_cast<float>(c.number[2]));
        return false;
    case Kind::Tilt:
        // Sets the input state at once and queues nothing, so the next command can follow in the
        // same call.
        platform::Input::SetAcceleration({ static_cast<float>(c.number[0]), static_cast<float>(c.number[1]),
                                           static_cast<float>(c.number[2]) });
        return true;
    case Kind::Screenshot:
        if (!m_hooks.screenshot) {
            Fail(c, c.path + ": no renderer to take it");
            return false;
        }
        m_hooks.screenshot(c.path);
        // The shot is of the frame drawn next; what follows waits for it, or it would show the
        // effect of later commands.
        return false;
    case Kind::ExpectText: {
        const GameObject* object = engine.FindAny(c.path);
        // Checked once, with no waiting; wait-text is the command for a text that is still to
        // come.
        const auto text = object ? TextOf(*object) : std::nullopt;
        if (!text || *text != c.text) {
            Fail(c, c.path + ": expected " + Quote(c.text) + ", found " +
                        (!object ? "no such object" : text ? Quote(*text)
                                                           : "no label"));
            return false;
        }
        return true;
    }
    case Kind::ExpectActive: {
        const GameObject* object = engine.FindAny(c.path);
        // A missing object counts as not active, so `expect-active A false` passes when there is
        // no A at all. "No such object" is therefore reported only when true was expected.
        const bool active = object && object->ActiveInHierarchy();
        if (active != c.flag) {
            Fail(c, c.path + ": expected " + YesNo(c.flag) + ", found " +
                        (object ? YesNo(active) : "no such object"));
            return false;
        }
        return true;
    }
    case Kind::ExpectInteractable: {
        const GameObject* object = engine.FindAny(c.path);
        const auto interactable = object ? InteractableOf(*object) : std::nullopt;
        // Unlike expect-active, a missing object or one without a control fails here whichever
        // value was expected.
        if (!interactable || *interactable != c.flag) {
            Fail(c, c.path + ": expected " + YesNo(c.flag) + ", found " +
                        (!object ? "no such object" : interactable ? YesNo(*interactable)
                                                                   : "no control"));
            return false;
        }
        return true;
    }
    case Kind::Back:
        platform::Engine::Get().QueueKey(platform::Engine::Key::Back);
        return true;
    case Kind::Key:
        engine.QueueKey(c.key);
        return false;
    case Kind::ExpectFocus: {
        const GameObject* focused = engine.FocusedInput().Get();
        const bool wantsNone = c.path == "none";
        const GameObject* expected = wantsNone ? nullptr : engine.FindAny(c.path);
        // The missing object is tested first: its pointer is null, as is the focus when nothing
        // has it, so the comparison alone would let a misspelt path pass.
        if ((!wantsNone && !expected) || focused != expected) {
            Fail(c, c.path + ": expected " + (wantsNone ? "no focus" : "the focus there") + ", found " +
                        (!wantsNone && !expected ? "no such object"
                         : focused               ? "it on " + PathOf(*focused)
                                                 : "no focus"));
            return false;
        }
        return true;
    }
    case Kind::ExpectVideo: {
        const std::string shown = ShownVideo();
        if (shown != c.path) {
            Fail(c, "expected " + Quote(c.path) + ", found " + Quote(shown));
            return false;
        }
        return true;
    }
    case Kind::ExpectUnclipped: {
        const std::vector<std::string> clipped = kit::ClippedTexts();
        std::string all;
        // All the texts are gathered before the command fails, so one run of the script lists them
        // together, one to a line.
        for (const std::string& text : clipped)
            all += "\n  " + text;
        if (!clipped.empty()) {
            Fail(c, "texts that do not fit:" + all);
            return false;
        }
        return true;
    }
    case Kind::Describe: {
        // The accessible names, roles and focus order of what is shown, to FILE or the log.
        const std::string description = platform::FormatDescription(platform::DescribeShown(engine));
        // Writing to a stream that did not open fails like any other write, so the one test of
        // `out` covers both a bad path and a failed write.
        if (c.path.empty()) {
            platform::GetLog().Write("\n" + description);
        } else if (std::ofstream out(c.path); !(out << description)) {
            Fail(c, c.path + ": cannot be written");
            return false;
        }
        return true;
    }
    case Kind::Quit:
        // Any commands after quit are not run. The status differs from Finished, so the caller can
        // tell quitting from reaching the end of the script.
        m_status = Status::Quit;
        return false;
    // The kinds that wait do not come here, since Advance hands them to WaitDone. A new kind that
    // needs WaitDone has to be added to the condition there, or it would pass here without doing
    // anything.
    default:
        return true;
    }
}

} // namespace velquin::host
