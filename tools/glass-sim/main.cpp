// glass-sim: the glass for development and tests. It reaches the phone over the classic serial
// link (a socket), prints every message both ways, and plays the glass automatically (--auto),
// from a script (--script FILE) or from standard input (one message a line).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "AutoGlass.h"
#include "BleGlassLink.h"
#include "ScriptRunner.h"
#include "SerialGlassLink.h"
#include "Transcript.h"
#include "platform/app/CommandLineChecks.h"

namespace {

using namespace velquin::glasssim;

// A handler may interrupt any code, so it only sets this flag; the main loop looks at it between
// rounds.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// A radio loss, beside the clean goodbye of SIGTERM: each signal toggles its own.
volatile std::sig_atomic_t g_silentAsks = 0;
// Counters instead of flags: two signals handled between rounds toggle twice and cancel out, where
// a flag would show one. Only the handlers write them; Radio keeps its own count of those it has
// applied.
volatile std::sig_atomic_t g_awayAsks = 0;
void OnSilent(int) { g_silentAsks = g_silentAsks + 1; }
void OnAway(int) { g_awayAsks = g_awayAsks + 1; }

/// How the glass's radio is: in range, silent (the link stays open, nothing goes either way)
/// or away (the link closed without a goodbye, no new attempt until it comes back).
class Radio {
public:
    Radio(GlassLink& link, Transcript& transcript) : m_link(link), m_transcript(transcript) { }

    /// Applies the signals that arrived since the last call.
    void Follow()
    {
        // Catches up one toggle at a time, so each gets its note: with 0 seen and 2 asked, the
        // radio goes silent and comes back within one call.
        for (; m_silentSeen != g_silentAsks; ++m_silentSeen) {
            m_silent = !m_silent;
            m_transcript.Note(m_silent ? "radio silent: the link stays open, nothing is sent or read"
                                       : "radio back: reading and sending again");
        }
        for (; m_awaySeen != g_awayAsks; ++m_awaySeen) {
            m_away = !m_away;
            if (m_away) {
                // The link is closed directly, without the Leave call that ends an auto run, so
                // the phone gets no farewell message.
                m_link.Close();
                m_transcript.Note("radio lost: the link closed without a goodbye");
            } else {
                std::string error;
                // The condition is evaluated before either text, so the error is already filled in
                // when the second one uses it.
                m_transcript.Note(m_link.Open(&error) ? "radio back in range: reaching for the phone again"
                                                      : "radio back, but the link cannot start: " + error);
            }
        }
    }
    // The two states are independent and both must be clear: a silent radio that is lost and comes
    // back is still silent.
    bool InRange() const { return !m_silent && !m_away; }

private:
    GlassLink& m_link;
    Transcript& m_transcript;
    std::sig_atomic_t m_silentSeen { 0 };
    std::sig_atomic_t m_awaySeen { 0 };
    bool m_silent { false };
    bool m_away { false };
};

// Prints the reason and returns the usage status, so main can refuse and leave in one statement.
int Refuse(const std::string& why)
{
    std::fprintf(stderr, "glass-sim: %s\n", why.c_str());
    return velquin::platform::cli::kUsageStatus;
}

/// Reads standard input without blocking and sends each complete line.
class Interactive {
public:
    Interactive(GlassLink& link, Transcript& transcript) : m_link(link), m_transcript(transcript) { }

    void OnEvent(const LinkEvent& event)
    {
        if (event.kind == LinkEvent::Kind::Line)
            m_transcript.Received(event.text);
        else
            m_transcript.Note(event.text);
    }

    void Tick()
    {
        // Typed lines wait for the link: they are for the phone, not for the void.
        if (!m_link.IsConnected())
            return;
        // A zero time-out makes this a mere look at whether input is there, so an idle terminal
        // does not hold up the link's polling.
        pollfd in { STDIN_FILENO, POLLIN, 0 };
        while (!m_eof && ::poll(&in, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // Zero is the end of input and a negative count a failed read; either one ends the
            // reading for good.
            if (n <= 0) {
                m_eof = true;
                break;
            }
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t newline;
        // Only complete lines go out; the rest waits for more input. "ab", a newline and "cd"
        // sends "ab" and keeps "cd" pending.
        while ((newline = m_pending.find('\n')) != std::string::npos) {
            const std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            if (m_link.Send(line))
                m_transcript.Sent(line);
            else
                m_transcript.Note("not sent (no link): " + line);
        }
    }
    // Tick reads input only while connected, so the end of input cannot be noticed, and the run
    // cannot finish this way, before the link has been up.
    bool Finished() const { return m_eof && m_pending.find('\n') == std::string::npos; }

private:
    GlassLink& m_link;
    Transcript& m_transcript;
    std::string m_pending;
    bool m_eof { false };
};

} // namespace

int main(int argc, char** argv)
{
    // Writing to a socket the other side has closed would otherwise kill the process; ignored, the
    // write fails with an error that the link can report as a drop.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGUSR1, OnSilent);
    std::signal(SIGUSR2, OnAway);

    enum class Mode { Interactive,
                      Auto,
                      Script } mode = Mode::Interactive;
    std::string scriptPath;
    std::string connectTo = "127.0.0.1:47800";
    std::string listenOn;
    std::string bleAddress;
    std::string transport = "serial";
    // Zero means no time limit, which is why the option's range starts above it.
    double seconds = 0;
    AutoOptions autoOptions;

    using velquin::platform::cli::NumberFrom;
    using velquin::platform::cli::OneOf;
    using velquin::platform::cli::WholeNumberFrom;
    CLI::App app("The glass for development and tests. With neither --auto nor --script it is interactive: "
                 "one message a line from standard input.",
                 "glass-sim");
    velquin::platform::cli::UseCommonSettings(app);
    app.footer("Signals: TERM or INT says goodbye (KvDisconnected, in --auto) and ends; USR1 toggles a silent radio "
               "(the link stays open, nothing goes either way); USR2 toggles a lost radio (the link closes without a "
               "goodbye, and comes back with the second USR2).");
    // One block an option: its name, where its value goes, its help line, its value's name, its check.
    auto* autoFlag = app.add_flag_callback(
        "--auto", [&] { mode = Mode::Auto; }, "play whole games by itself");
    // Excluding the auto flag makes giving both a usage error; otherwise the callback that ran
    // last would silently decide the mode.
    app.add_option_function<std::string>(
           "--script",
           [&](const std::string& v) {
               mode = Mode::Script;
               scriptPath = v;
           },
           "play the glass from a script")
        ->option_text("FILE")
        ->excludes(autoFlag);
    app.add_option("--connect", connectTo, "the phone's listener (default 127.0.0.1:47800)")->option_text("HOST:PORT");
    app.add_option("--listen", listenOn, "wait for the phone to connect out instead")->option_text("HOST:PORT");
    app.add_option("--transport", transport, "the classic serial link (the default; the only one)")
        ->option_text("serial")
        ->check(OneOf({ "serial" }));
    app.add_option("--ble", bleAddress, "be the Bluetooth LE central of the phone's peripheral instead")
        ->option_text("HOST:PORT");
    app.add_option("--seconds", seconds, "end after S seconds")->option_text("S")->check(NumberFrom(1e-3, 1e7, "seconds"));
    app.add_option("--seed", autoOptions.seed, "auto mode: the seed of the game's outcomes and delays")
        ->option_text("N")
        ->check(WholeNumberFrom(0, 4294967295, "a seed"));
    app.add_option("--time-scale", autoOptions.timeScale, "auto mode: multiplies every delay (0.1: ten times faster)")
        ->option_text("F")
        ->check(NumberFrom(1e-3, 1e3, "a factor on every delay"));
    app.add_option("--correct", autoOptions.correctChance, "auto mode: the chance of a right answer")
        ->option_text("P")
        ->check(NumberFrom(0, 1, "a chance"));
    app.add_option("--games", autoOptions.games, "auto mode: end after N games (0: never)")
        ->option_text("N")
        ->check(WholeNumberFrom(0, 1000000, "a number of games"));
    app.add_option("--user", autoOptions.userId, "auto mode: the user id it reports")->option_text("ID");
    app.add_option("--glass-id", autoOptions.glassId, "auto mode: the glass's id")->option_text("ID");
    app.add_option("--build", autoOptions.buildId, "auto mode: the glass's build")->option_text("TEXT");
    // CallForHelp derives from ParseError, so its handler has to come first or --help would end as
    // a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "glass-sim: %s\n%s\n", error.what(), velquin::platform::cli::kHelpHint);
        return velquin::platform::cli::kUsageStatus;
    }

    // A --listen address wins over --connect, which has a default and so cannot show whether it
    // was given.
    const bool listening = !listenOn.empty();
    const auto address = velquin::platform::ParseSocketAddress(listening ? listenOn : connectTo);
    if (!address)
        return Refuse("expected HOST:PORT, got '" + (listening ? listenOn : connectTo) + "'");
    // Built even when --ble is chosen, but then never opened; the address above is therefore
    // checked in both cases.
    SerialGlassLink serialLink(listening ? SerialGlassLink::Role::ListenForPhone : SerialGlassLink::Role::ConnectToPhone,
                               *address);
    // Declared at this level so that the object outlives the reference taken to it below; it stays
    // empty without --ble.
    std::optional<BleGlassLink> bleLink;
    if (!bleAddress.empty()) {
        const auto bleTarget = velquin::platform::ParseSocketAddress(bleAddress);
        if (!bleTarget)
            return Refuse("expected HOST:PORT after --ble, got '" + bleAddress + "'");
        bleLink.emplace(*bleTarget);
    }
    // The two links have different types, so one arm is cast to the common base; the other
    // converts to it, and the result refers to the object without copying it.
    GlassLink& link = bleLink ? static_cast<GlassLink&>(*bleLink) : serialLink;
    Transcript transcript;

    std::vector<ScriptRunner::Command> commands;
    if (mode == Mode::Script) {
        std::ifstream file(scriptPath, std::ios::binary);
        if (scriptPath.empty() || !file)
            return Refuse("cannot read the script '" + scriptPath + "'");
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        // Parsed before the link opens, so a malformed script ends the program before anything
        // reaches the phone.
        if (!ScriptRunner::Parse(text.str(), commands, error)) {
            std::fprintf(stderr, "glass-sim: %s: %s\n", scriptPath.c_str(), error.c_str());
            return 2;
        }
    }

    std::string error;
    // Opened here for every mode. A script's connect command opens it again, which also serves to
    // reopen it after a disconnect.
    if (!link.Open(&error)) {
        std::fprintf(stderr, "glass-sim: %s\n", error.c_str());
        return 2;
    }
    // The port is asked for only after Open, since the listener has none to report before that.
    transcript.Note("glass-sim " + link.Describe() +
                    (listening ? " (port " + std::to_string(serialLink.ListeningPort()) + ")" : std::string {}));

    // All three players are built, but only the one for the chosen mode gets events and ticks. The
    // commands are moved out here and must not be used afterwards.
    AutoGlass autoGlass(link, transcript, autoOptions);
    ScriptRunner script(link, transcript, std::move(commands));
    Interactive interactive(link, transcript);
    Radio radio(link, transcript);

    std::vector<LinkEvent> events;
    int exitCode = 0;
    while (!g_stop) {
        radio.Follow();
        if (!radio.InRange()) {
            // Nothing is read, sent or timed while the radio is out: the phone hears nothing.
            ::poll(nullptr, 0, 5);
            // The limit also counts while the radio is out; otherwise a radio that never came back
            // would keep the program running until a stop signal.
            if (seconds > 0 && transcript.Elapsed() >= seconds)
                break;
            continue;
        }
        // The links append to this vector, so without clearing it the last round's events would be
        // handled twice.
        events.clear();
        link.Poll(5, events);
        // One time serves all events and the tick after them, so a line that arrived in this round
        // is queued before its time-out is judged.
        const double now = transcript.Elapsed();
        for (const auto& event : events) {
            if (mode == Mode::Auto)
                autoGlass.OnEvent(event, now);
            else if (mode == Mode::Script)
                script.OnEvent(event, now);
            else
                interactive.OnEvent(event);
        }
        bool finished = false;
        if (mode == Mode::Auto) {
            autoGlass.Tick(now);
            finished = autoGlass.Finished();
        } else if (mode == Mode::Script) {
            script.Tick(now);
            finished = script.Finished();
            // ExitCode gives 1 while there is no result yet, so it is asked only once the script
            // has finished.
            exitCode = finished ? script.ExitCode() : 0;
        } else {
            interactive.Tick();
            finished = interactive.Finished();
        }
        // Tested before the time limit, so a script that ends in the very round that reaches the
        // limit keeps its own result.
        if (finished)
            break;
        if (seconds > 0 && now >= seconds) {
            if (mode == Mode::Script) {
                transcript.Note("FAILED: the script did not finish within " + std::to_string(seconds) + " s");
                exitCode = 1;
            }
            break;
        }
    }
    // A glass whose radio is out cannot say goodbye.
    if (mode == Mode::Auto && radio.InRange())
        autoGlass.Leave();
    // Let what was queued reach the phone before the link closes.
    for (int i = 0; i < 10 && radio.InRange() && link.IsConnected(); ++i) {
        // Ten polls of at most 10 ms bound this wait to about a tenth of a second. Events that
        // arrive now are dropped without being printed, since no player handles them any more.
        events.clear();
        link.Poll(10, events);
    }
    link.Close();
    transcript.Note(exitCode == 0 ? "done" : "done with a failure");
    return exitCode;
}
