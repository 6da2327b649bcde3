// A glass that follows a script (--script FILE), one command a line ("#" starts a comment):
//   connect TIMEOUT          wait until the link is up
//   send TEXT                send the rest of the line as one message, unchanged
//   raw TEXT                 put bytes on the link as they are, no framing; \n \r \t \\ \xNN
//   wait SECONDS             keep receiving for that long
//   expect TIMEOUT PATTERN   wait for a received line matching PATTERN (glob: * ? [..]);
//                            lines before it are passed over
//   expect-closed TIMEOUT    wait for the phone to drop the link
//   disconnect               drop the link (connect reaches for the phone again)
//   note TEXT                print TEXT
//   quit                     end with success
// A failed expectation or time-out prints what was expected and what arrived and fails the run.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "GlassLink.h"
#include "Transcript.h"

namespace velquin::glasssim {

class ScriptRunner {
public:
    struct Command {
        enum class Kind { Connect,
                          Send,
                          Raw,
                          Wait,
                          Expect,
                          ExpectClosed,
                          Disconnect,
                          Note,
                          Quit };
        Kind kind;
        double seconds { 0 };
        std::string text;
        int lineNumber { 0 };
    };

    /// Parses a script; false with `error` naming the line when a command is malformed.
    static bool Parse(const std::string& script, std::vector<Command>& commands, std::string& error);
    /// Unescapes the argument of `raw`.
    static std::string Unescape(const std::string& text);

    ScriptRunner(GlassLink& link, Transcript& transcript, std::vector<Command> commands);

    void OnEvent(const LinkEvent& event, double now);
    /// Runs the script as far as it can by `now`.
    void Tick(double now);
    bool Finished() const { return m_result.has_value(); }
    /// 0 when every command succeeded, 1 when one failed.
    int ExitCode() const { return m_result.value_or(1); }

private:
    void Fail(const std::string& why);
    void Begin(double now);

    GlassLink& m_link;
    Transcript& m_transcript;
    std::vector<Command> m_commands;
    std::size_t m_next { 0 };
    bool m_started { false };
    double m_deadline { 0 };
    std::deque<std::string> m_received;
    std::vector<std::string> m_passedOver;
    bool m_closedSeen { false };
    std::optional<int> m_result;
};

} // namespace velquin::glasssim
