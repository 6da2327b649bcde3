/*
 * Turns script text into a list of commands, then runs them against a link in small steps of the
 * caller's loop. Parse builds the whole list up front; OnEvent queues received lines and remembers
 * a drop; Tick works through the commands and returns whenever the current one has to wait. A
 * round's events must be passed in before its Tick, or a time-out is judged without them. Once a
 * result is set, nothing more runs.
 */
#include "ScriptRunner.h"

#include <charconv>
#include <cstdlib>
#include <fnmatch.h>
#include <sstream>

namespace velquin::glasssim {

namespace {

// strtod stops at the first character it cannot use, so comparing the end pointer rejects trailing
// text: "1.5" passes, "1.5s" does not. A NaN fails the comparison with zero and is rejected too.
bool ParseSeconds(const std::string& text, double& seconds)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && seconds >= 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string ScriptRunner::Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x':
            // Here i stands on the x, so i + 2 is the second digit and must lie inside the text.
            // "\x41" gives 4 * 16 + 1 = 65, the letter A; "\x4" falls through and stays as typed.
            if (i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
                out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
                i += 2;
                break;
            }
            [[fallthrough]];
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

// Stops at the first malformed line; commands from the lines before it are already in the vector
// by then, so a caller must not use the vector after a false return.
bool ScriptRunner::Parse(const std::string& script, std::vector<Command>& commands, std::string& error)
{
    std::istringstream in(script);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before comments are skipped, so the number matches the line in the script file.
        ++number;
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line.erase(0, start);
        // A script written on Windows keeps its "\r": commands do not; sent text does not either.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first space separates the word from its argument: "send  hi" with two spaces
        // sends " hi", with one space kept.
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string {} : line.substr(space + 1);
        Command command { Command::Kind::Quit, 0, {}, number };
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        };
        if (word == "send" || word == "raw" || word == "note") {
            command.kind = word == "send" ? Command::Kind::Send : word == "raw" ? Command::Kind::Raw
                                                                                : Command::Kind::Note;
            command.text = word == "raw" ? Unescape(rest) : rest;
        } else if (word == "connect" || word == "wait" || word == "expect-closed") {
            command.kind = word == "connect" ? Command::Kind::Connect
                           : word == "wait"  ? Command::Kind::Wait
                                             : Command::Kind::ExpectClosed;
            if (!ParseSeconds(rest, command.seconds))
                return fail("expected a number of seconds");
        } else if (word == "expect") {
            // The pattern may contain spaces itself, so only the first gap counts: "2.5 OK *"
            // gives 2.5 seconds and the pattern "OK *".
            const std::size_t gap = rest.find(' ');
            if (gap == std::string::npos || !ParseSeconds(rest.substr(0, gap), command.seconds))
                return fail("expected 'expect TIMEOUT PATTERN'");
            command.kind = Command::Kind::Expect;
            command.text = rest.substr(gap + 1);
        } else if (word == "disconnect" || word == "quit") {
            command.kind = word == "quit" ? Command::Kind::Quit : Command::Kind::Disconnect;
        } else {
            return fail("unknown command '" + word + "'");
        }
        commands.push_back(std::move(command));
    }
    return true;
}

ScriptRunner::ScriptRunner(GlassLink& link, Transcript& transcript, std::vector<Command> commands)
    : m_link(link), m_transcript(transcript), m_commands(std::move(commands))
{
}

void ScriptRunner::OnEvent(const LinkEvent& event, double /*now*/)
{
    switch (event.kind) {
    case LinkEvent::Kind::Connected:
        m_transcript.Note(event.text);
        // A drop stays remembered until the next connection, so expect-closed also succeeds when
        // the phone dropped the link before that command began.
        m_closedSeen = false;
        break;
    case LinkEvent::Kind::Line:
        m_transcript.Received(event.text);
        // Queued whatever command is running, so a reply that arrives during a wait can still
        // satisfy a later expect.
        m_received.push_back(event.text);
        break;
    case LinkEvent::Kind::Disconnected:
        m_transcript.Note(event.text);
        m_closedSeen = true;
        break;
    case LinkEvent::Kind::Note:
        m_transcript.Note(event.text);
        break;
    }
}

// Needs m_next to point at the command that failed. Setting the result is what stops Tick from
// going on.
void ScriptRunner::Fail(const std::string& why)
{
    const Command& command = m_commands[m_next];
    m_transcript.Note("FAILED at script line " + std::to_string(command.lineNumber) + ": " + why);
    m_result = 1;
}

// Runs once for each command, on the Tick that first reaches it, so time-outs count from there and
// not from the start of the script: a "wait 2" begun at 3.0 ends at 5.0.
void ScriptRunner::Begin(double now)
{
    const Command& command = m_commands[m_next];
    m_started = true;
    m_deadline = now + command.seconds;
    m_passedOver.clear();
    if (command.kind == Command::Kind::Connect) {
        std::string error;
        if (!m_link.Open(&error))
            Fail("cannot open the link: " + error);
    }
}

void ScriptRunner::Tick(double now)
{
    using Kind = Command::Kind;
    // Tests whether a result exists, not its value: a result of 0 ends the loop as well. Commands
    // that finish at once follow each other within a single Tick.
    while (!m_result && m_next < m_commands.size()) {
        if (!m_started)
            Begin(now);
        // Begin may have failed to open the link, and the command must not run after that.
        if (m_result)
            return;
        const Command& command = m_commands[m_next];
        bool done = false;
        switch (command.kind) {
        case Kind::Connect:
            done = m_link.IsConnected();
            // Success is looked at before the deadline, so a link that came up in the same round
            // as the time-out still counts.
            if (!done && now > m_deadline)
                return Fail("no link to the phone within " + std::to_string(command.seconds) + " s (" +
                            m_link.Describe() + ")");
            break;
        case Kind::Send:
            if (!m_link.Send(command.text))
                return Fail(m_link.IsConnected() ? "the line cannot be carried as one message"
                                                 : "not connected, cannot send: " + command.text);
            m_transcript.Sent(command.text);
            done = true;
            break;
        case Kind::Raw:
            if (!m_link.SendRaw(command.text))
                return Fail("not connected, cannot send raw bytes");
            m_transcript.Note("raw bytes sent: " + std::to_string(command.text.size()));
            done = true;
            break;
        case Kind::Wait:
            done = now >= m_deadline;
            break;
        case Kind::Expect:
            // Takes lines off the queue up to and including the match; later ones stay for the
            // next expect. With A, B, C queued and the pattern B, A is passed over and C remains.
            while (!m_received.empty() && !done) {
                std::string line = std::move(m_received.front());
                m_received.pop_front();
                // fnmatch reads C strings and would see only the part before a zero byte, so a
                // line containing one is treated as no match.
                if (line.find('\0') == std::string::npos &&
                    ::fnmatch(command.text.c_str(), line.c_str(), 0) == 0)
                    done = true;
                else
                    m_passedOver.push_back(std::move(line));
            }
            if (!done && now > m_deadline) {
                Fail("expected a line matching '" + command.text + "' within " + std::to_string(command.seconds) +
                     " s; received instead: " + (m_passedOver.empty() ? "nothing" : std::to_string(m_passedOver.size()) + " lines"));
                for (const auto& line : m_passedOver)
                    m_transcript.Note("    " + line);
                return;
            }
            break;
        case Kind::ExpectClosed:
            done = m_closedSeen;
            if (!done && now > m_deadline)
                return Fail("the phone did not drop the link within " + std::to_string(command.seconds) + " s");
            break;
        case Kind::Disconnect:
            m_link.Close();
            m_transcript.Note("link dropped by the script");
            done = true;
            break;
        case Kind::Note:
            m_transcript.Note(command.text);
            done = true;
            break;
        case Kind::Quit:
            // Ends the run at once, leaving the commands after it unused.
            m_result = 0;
            return;
        }
        if (!done)
            return;
        ++m_next;
        m_started = false;
    }
    // Running off the end counts as success, so a script needs no quit, and one without commands
    // succeeds too.
    if (!m_result && m_next >= m_commands.size())
        m_result = 0;
}

} // namespace velquin::glasssim
