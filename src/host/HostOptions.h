// The desktop host's command line, parsed once at start-up. Subsystems that are configured from
// the command line (listen addresses, service roots, language) read their flag here; the host
// copies the application facts (platform, flags, folders) into platform::App() as well.
#pragma once

#include <optional>
#include <string>

#include "platform/app/App.h"

namespace velquin::host {

struct HostOptions {
    platform::PlatformProfile platform { platform::PlatformProfile::Android };
    std::string dataDir;      ///< empty: $XDG_DATA_HOME/velquin or ~/.local/share/velquin
    std::string configDir;    ///< empty: the secret store, else $XDG_CONFIG_HOME/velquin (the protected area's key)
    std::string resourcesDir; ///< empty: the packed resources ($VELQUIN_PACKED_RESOURCES or built in)
    std::string serialListen; ///< HOST:PORT, empty: the link's default
    std::string bleListen;    ///< HOST:PORT, empty: the link's default
    bool bluez { false };     ///< --bluetooth bluez: both links through BlueZ on the system bus
    std::string serverRoot;   ///< URL, empty: the service's default
    std::string resourceBase; ///< URL, empty: the remote resource folder's default
    std::string language;     ///< empty: the machine's language
    bool debugBuild { false };
    bool editor { false };
    std::string startScreen { "V2-Login" };
    std::string websiteUrl; ///< empty: the maker's site (VELQUIN_WEBSITE_URL or the built-in address)
    std::string logFile;
    bool headless { false };
    int width { 1080 }; ///< the phone's screen in pixels; the canvas (platform::Display::Canvas) is scaled to fit it
    int height { 1920 };
    double seconds { -1 }; ///< quit once this much app time has passed (after one frame at least); negative: never
    double fixedDt { 0 };  ///< 0: real time at 60 Hz
    std::string uiScript;
    std::string screenshot;           ///< PNG written at exit
    bool measureStartup { false };    ///< print the first-frame and memory figures
    bool debugOverlay { false };      ///< turn the glass-event simulator on once its handler exists
    bool mute { false };              ///< the phone is silenced: promo clips start muted
    std::string deviceModel;          ///< empty: the desktop's model
    double heartRate { -1 };          ///< beats per minute of the simulated tracker; negative: a wandering rate
    std::string exportHistory;        ///< write the data folder's history as CSV to this file, then exit
    std::optional<double> fontScale;  ///< text size, 1 to 2; unset: the desktop's text scaling
    std::optional<bool> reduceMotion; ///< unset: the desktop's (animations off)
};

/// The options the host was started with (defaults before ParseCommandLine succeeded). Defined
/// here so that code outside the host (linked without it, like the glass simulator) can read it.
inline HostOptions& MutableOptions()
{
    static HostOptions s_options;
    return s_options;
}
inline const HostOptions& Options() { return MutableOptions(); }

/// Parses `argv` into Options(). On a bad argument returns the message to show, else nothing.
std::optional<std::string> ParseCommandLine(int argc, const char* const* argv);

/// The usage text: every option with its help line.
std::string Usage();

} // namespace velquin::host
