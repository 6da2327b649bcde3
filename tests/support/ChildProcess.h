// A child process for the integration tests (glass-sim, velquin): started without a shell, its
// standard output and error captured in one file, waited for with a bound, and stopped by its
// own process id if it outlives the test. Beside it, what those tests share: a free loopback
// port, reading a file whole, the stamped lines glass-sim prints, the flags of a headless
// velquin run, and phone frames run until the other process has done something.
//
// Not a shell: arguments go to the program as they are, nothing is expanded.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velquin::testing {

class TestEngine;

class ChildProcess {
public:
    /// Starts `program` with `args`; its standard input reads `input` (nothing when empty), its
    /// standard output and error go to `output`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& output,
                 const std::filesystem::path& input = {});
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    /// The exit code once it ended within `seconds`; -1 when it is still running (or was killed).
    int Wait(double seconds);
    /// True once it has ended (without waiting).
    bool Ended() { return Wait(0) != -1 || m_pid <= 0; }

    /// Asks it to end (SIGTERM), then, after three seconds, ends it (SIGKILL).
    void Stop();
    /// Sends it `signal` (while it runs).
    void Signal(int signal);

    /// Ends it at once (SIGKILL), as a crash or the phone's task killer would.
    void Kill();

    /// Everything it printed so far.
    std::string Output() const;

    /// A loopback port that was free a moment ago.
    static std::uint16_t FreePort();

    /// The seconds stamp of the first printed line containing `part`, or -1.
    static double StampOf(const std::string& output, const std::string& part);

    /// How many printed lines contain `part`.
    static std::size_t Count(const std::string& output, const std::string& part);

private:
    pid_t m_pid { -1 };
    int m_exit { -1 };
    std::filesystem::path m_output;
};

/// The whole of the file at `path` (empty when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

/// A headless velquin run on a phone profile, its files in `folder`.
struct HeadlessApp {
    std::string platform;   ///< "android" or "ios"
    std::string listenFlag; ///< the link listener's flag ("--serial-listen", "--ble-listen")
    std::string address;    ///< HOST:PORT it listens on
    std::filesystem::path folder;
    std::string startScreen;
    std::vector<std::string> extraArgs {}; ///< further flags ("--language", "German")
};
/// The flags of `app`: data in "data", the UI script "app.ui", the log "app.log", at most 90
/// seconds, and the service and the file store refused at once (nothing leaves the machine).
std::vector<std::string> HeadlessAppArgs(const HeadlessApp& app);

/// What a headless app and a scripted glass left behind once both ended.
struct AppAndGlassRun {
    bool started { false }; ///< both processes could be started
    int appExit { -1 };
    int glassExit { -1 };
    std::string glassOut; ///< everything the glass printed
    std::string log;      ///< the app's log and its own output
    /// The last 6,000 characters of the log, for failure messages.
    std::string LogTail() const { return log.substr(log.size() > 6000 ? log.size() - 6000 : 0); }
};
/// Runs `app` beside `glass-sim --script FOLDER/glass.script GLASSFLAG ADDRESS` until both end
/// (the glass within 60 s, then the app within 30 s).
AppAndGlassRun RunAppWithGlass(const HeadlessApp& app, const std::string& glassFlag);

/// Runs frames of `t` (paced by the wall clock) until `done`, at most `seconds` of wall time.
bool FramesUntil(TestEngine& t, const std::function<bool()>& done, double seconds = 10);

} // namespace velquin::testing
