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

#include "AutoGlass.h"
#include "BleGlassLink.h"
#include "ScriptRunner.h"
#include "SerialGlassLink.h"
#include "Transcript.h"

namespace {

using namespace velquin::glasssim;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kUsage =
    "usage: glass-sim [--auto | --script FILE] [options]\n"
    "  (neither: interactive, one message a line from standard input)\n"
    "  --connect HOST:PORT   the phone's listener (default 127.0.0.1:47800)\n"
    "  --listen HOST:PORT    wait for the phone to connect out instead\n"
    "  --transport serial    the classic serial link (the default)\n"
    "  --ble HOST:PORT       be the Bluetooth LE central of the phone's peripheral instead\n"
    "  --seconds S           end after S seconds\n"
    "  auto mode: --seed N --time-scale F --correct P --games N --user ID --glass-id ID --build TEXT\n";

int Usage(const std::string& why)
{
    std::fprintf(stderr, "glass-sim: %s\n%s", why.c_str(), kUsage);
    return 2;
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
        pollfd in { STDIN_FILENO, POLLIN, 0 };
        while (!m_eof && ::poll(&in, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                m_eof = true;
                break;
            }
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t newline;
        while ((newline = m_pending.find('\n')) != std::string::npos) {
            const std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            if (m_link.Send(line))
                m_transcript.Sent(line);
            else
                m_transcript.Note("not sent (no link): " + line);
        }
    }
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
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    enum class Mode { Interactive,
                      Auto,
                      Script } mode = Mode::Interactive;
    std::string scriptPath;
    std::string connectTo = "127.0.0.1:47800";
    std::string listenOn;
    std::string bleAddress;
    double seconds = 0;
    AutoOptions autoOptions;

    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                return {};
            return std::string(args[++i]);
        };
        auto number = [&](double& out) {
            const std::string text = value();
            char* end = nullptr;
            out = std::strtod(text.c_str(), &end);
            return !text.empty() && *end == '\0';
        };
        double n = 0;
        if (arg == "--auto") {
            mode = Mode::Auto;
        } else if (arg == "--script") {
            mode = Mode::Script;
            scriptPath = value();
        } else if (arg == "--connect") {
            connectTo = value();
        } else if (arg == "--ble") {
            bleAddress = value();
        } else if (arg == "--listen") {
            listenOn = value();
        } else if (arg == "--transport") {
            const std::string transport = value();
            if (transport != "serial")
                return Usage("transport '" + transport + "' is not available (serial only)");
        } else if (arg == "--seconds" && number(n)) {
            seconds = n;
        } else if (arg == "--seed" && number(n)) {
            autoOptions.seed = static_cast<std::uint32_t>(n);
        } else if (arg == "--time-scale" && number(n) && n > 0) {
            autoOptions.timeScale = n;
        } else if (arg == "--correct" && number(n) && n >= 0 && n <= 1) {
            autoOptions.correctChance = n;
        } else if (arg == "--games" && number(n)) {
            autoOptions.games = static_cast<int>(n);
        } else if (arg == "--user") {
            autoOptions.userId = value();
        } else if (arg == "--glass-id") {
            autoOptions.glassId = value();
        } else if (arg == "--build") {
            autoOptions.buildId = value();
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return Usage("unknown or incomplete option '" + std::string(arg) + "'");
        }
    }

    const bool listening = !listenOn.empty();
    const auto address = velquin::platform::ParseSocketAddress(listening ? listenOn : connectTo);
    if (!address)
        return Usage("expected HOST:PORT, got '" + (listening ? listenOn : connectTo) + "'");
    SerialGlassLink serialLink(listening ? SerialGlassLink::Role::ListenForPhone : SerialGlassLink::Role::ConnectToPhone,
                               *address);
    std::optional<BleGlassLink> bleLink;
    if (!bleAddress.empty()) {
        const auto bleTarget = velquin::platform::ParseSocketAddress(bleAddress);
        if (!bleTarget)
            return Usage("expected HOST:PORT after --ble, got '" + bleAddress + "'");
        bleLink.emplace(*bleTarget);
    }
    GlassLink& link = bleLink ? static_cast<GlassLink&>(*bleLink) : serialLink;
    Transcript transcript;

    std::vector<ScriptRunner::Command> commands;
    if (mode == Mode::Script) {
        std::ifstream file(scriptPath, std::ios::binary);
        if (scriptPath.empty() || !file)
            return Usage("cannot read the script '" + scriptPath + "'");
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!ScriptRunner::Parse(text.str(), commands, error)) {
            std::fprintf(stderr, "glass-sim: %s: %s\n", scriptPath.c_str(), error.c_str());
            return 2;
        }
    }

    std::string error;
    if (!link.Open(&error)) {
        std::fprintf(stderr, "glass-sim: %s\n", error.c_str());
        return 2;
    }
    transcript.Note("glass-sim " + link.Describe() +
                    (listening ? " (port " + std::to_string(serialLink.ListeningPort()) + ")" : std::string {}));

    AutoGlass autoGlass(link, transcript, autoOptions);
    ScriptRunner script(link, transcript, std::move(commands));
    Interactive interactive(link, transcript);

    std::vector<LinkEvent> events;
    int exitCode = 0;
    while (!g_stop) {
        events.clear();
        link.Poll(5, events);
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
            exitCode = finished ? script.ExitCode() : 0;
        } else {
            interactive.Tick();
            finished = interactive.Finished();
        }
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
    if (mode == Mode::Auto)
        autoGlass.Leave();
    // Let what was queued reach the phone before the link closes.
    for (int i = 0; i < 10 && link.IsConnected(); ++i) {
        events.clear();
        link.Poll(10, events);
    }
    link.Close();
    transcript.Note(exitCode == 0 ? "done" : "done with a failure");
    return exitCode;
}
