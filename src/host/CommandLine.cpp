/*
 * Builds the app's command line with CLI11 and turns argv into the global HostOptions. Usage() and
 * ParseCommandLine() both go through Configure(), so the help text lists the same options the
 * parser accepts. Parsing fills a local HostOptions, through references the CLI::App holds, and it
 * is moved to MutableOptions() only after the whole line was accepted. A result with text is an
 * error message; an empty one means there is none to show.
 */
#include <charconv>
#include <string_view>

#include "host/HostOptions.h"
#include "platform/app/CommandLineChecks.h"
#include "platform/engine/StaticReset.h"

namespace velquin::host {

namespace {
// Puts the options back to their defaults at a reset, so that values parsed earlier do not carry
// over.
platform::StaticReset s_reset([] { MutableOptions() = HostOptions {}; });

using platform::cli::NotEmpty;
using platform::cli::NumberFrom;
using platform::cli::OneOf;

// Reads both numbers with from_chars and demands that each uses up its part: "1080x1920" gives
// 1080 and 1920, while "1080x1920px" and "100x200x300" fail, as the second number stops before the
// end of its text. An empty part fails too. w and h may already be changed when it returns false.
bool ParseSize(std::string_view text, int& w, int& h)
{
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    const auto a = text.substr(0, x);
    const auto b = text.substr(x + 1);
    auto r1 = std::from_chars(a.data(), a.data() + a.size(), w);
    auto r2 = std::from_chars(b.data(), b.data() + b.size(), h);
    return r1.ec == std::errc {} && r1.ptr == a.data() + a.size() && r2.ec == std::errc {} &&
           r2.ptr == b.data() + b.size() && w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

// CLI11 takes an empty string from a validator as a pass and other text as the error message.
CLI::Validator ScreenSize()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int w = 0, h = 0;
            return ParseSize(text, w, h) ? "" : "'" + text + "' is not WxH (16 to 8192 each)";
        },
        "", "ScreenSize");
}

/// Every option of the app, one block each, in the order of the help text. A new option is one
/// more block: its name, where its value goes, its help line, its value's name and its check.
void AddOptions(CLI::App& app, HostOptions& o)
{
    app.add_option_function<std::string>(
           "--platform",
           [&o](const std::string& v) {
               // Whatever is neither ios nor linux ends as Android; the check below lets only the
               // three names through, so that case is android itself.
               o.platform = v == "ios"     ? platform::PlatformProfile::Ios
                            : v == "linux" ? platform::PlatformProfile::Linux
                                           : platform::PlatformProfile::Android;
           },
           "the phone platform to play (default android)")
        ->option_text("android|ios|linux")
        ->check(OneOf({ "android", "ios", "linux" }));
    // option_text sets only the wording of the help; what a value must satisfy is in check().
    app.add_option("--data-dir", o.dataDir, "persistent data folder")->option_text("DIR");
    app.add_option("--config-dir", o.configDir, "where the key of the protected preferences lives")->option_text("DIR");
    app.add_option("--resources", o.resourcesDir, "packed resources folder")->option_text("DIR");
    app.add_option("--serial-listen", o.serialListen, "classic link listener")->option_text("HOST:PORT");
    app.add_option("--ble-listen", o.bleListen, "Bluetooth LE link listener")->option_text("HOST:PORT");
    // When the option is not given, CLI11 takes the value from the environment variable
    // VELQUIN_BLUETOOTH.
    app.add_option_function<std::string>(
           "--bluetooth", [&o](const std::string& v) { o.bluez = v == "bluez"; },
           "the glass links: local sockets (default) or the real radio through BlueZ")
        ->option_text("socket|bluez")
        ->envname("VELQUIN_BLUETOOTH")
        ->check(OneOf({ "socket", "bluez" }));
    app.add_option("--server-root", o.serverRoot, "Corvane service root")->option_text("URL");
    app.add_option("--resource-base", o.resourceBase, "remote resource folder")->option_text("URL");
    app.add_option("--language", o.language, "system language (English, ChineseSimplified, ...)")->option_text("NAME");
    app.add_flag("--debug-build", o.debugBuild, "application flag: a debug build");
    app.add_flag("--editor", o.editor, "application flag: running in the editor");
    app.add_option("--start-screen", o.startScreen, "first screen (default V2-Login)")->option_text("NAME");
    app.add_option("--website-url", o.websiteUrl, "the maker's web site (toCorvaneWebsite)")->option_text("URL");
    app.add_option("--log", o.logFile, "also write the log to FILE")->option_text("FILE");
    app.add_flag("--headless", o.headless, "no window (offscreen, software renderer)");
    // The result of ParseSize is not needed here: CLI11 runs the check first and calls this only
    // with a text that passed.
    app.add_option_function<std::string>(
           "--size", [&o](const std::string& v) { ParseSize(v, o.width, o.height); },
           "the phone's screen; a phone taller than 16:9 gets screens of its height, others the 1080x1920 ones scaled to fit")
        ->option_text("WxH")
        ->check(ScreenSize());
    app.add_option("--seconds", o.seconds, "quit after S seconds of app time (0: after the first frame)")
        ->option_text("S")
        ->check(NumberFrom(0, 1e7, "seconds of app time"));
    app.add_option("--fixed-dt", o.fixedDt, "frames as fast as possible, each DT seconds long")
        ->option_text("DT")
        ->check(NumberFrom(1e-4, 1, "a frame's length in seconds"));
    app.add_option("--ui-script", o.uiScript, "run a UI script")->option_text("FILE");
    app.add_option("--screenshot", o.screenshot, "write a PNG of the last frame at exit")->option_text("FILE");
    app.add_flag("--measure-startup", o.measureStartup, "print start-up and memory figures");
    app.add_flag("--debug-overlay", o.debugOverlay, "show the glass-event simulator (F12 toggles it)");
    app.add_flag("--mute", o.mute, "the phone is silenced: promo clips start without sound");
    app.add_option("--device-model", o.deviceModel, "the device model (\"Google Glass 1\": overlays show a result only)")
        ->option_text("MODEL")
        ->check(NotEmpty("a model name"));
    app.add_option("--heart-rate", o.heartRate, "a steady rate for the android profile's heart-rate tracker")
        ->option_text("BPM")
        ->check(NumberFrom(1, 400, "beats per minute"));
    app.add_option_function<double>(
           "--font-scale", [&o](double v) { o.fontScale = v; }, "text size (default: the desktop's text scaling)")
        ->option_text("F")
        ->check(NumberFrom(platform::AccessibilityFacts::kMinFontScale, platform::AccessibilityFacts::kMaxFontScale, "a text scale"));
    app.add_option("--export-history", o.exportHistory, "write the data folder's history of games as CSV and exit")
        ->option_text("FILE");
    // The ! makes --full-motion the negative of the flag: --reduce-motion arrives as a count above
    // 0 and sets true, --full-motion as one below 0 and sets false. With neither, the function is
    // not called and the default in HostOptions stays.
    app.add_flag_function(
        "--reduce-motion,!--full-motion", [&o](std::int64_t count) { o.reduceMotion = count > 0; },
        "things stand still, fades are instant (default: the desktop's animations setting)");
}

void Configure(CLI::App& app, HostOptions& o)
{
    platform::cli::UseCommonSettings(app);
    AddOptions(app, o);
}

constexpr const char* kDescription = "The parent app of Kelvo, on the desktop.";
} // namespace

std::string Usage()
{
    // The options are bound to this object though nothing is parsed; it is declared before the
    // app, so it outlives the references the app holds.
    HostOptions unused;
    CLI::App app(kDescription, "velquin");
    Configure(app, unused);
    return app.help();
}

std::optional<std::string> ParseCommandLine(int argc, const char* const* argv)
{
    HostOptions o;
    CLI::App app(kDescription, "velquin");
    Configure(app, o);
    try {
        // CallForHelp is itself a ParseError, so its handler must come first; otherwise a request
        // for help would be returned as an error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return std::nullopt; // main answers --help before it parses
    } catch (const CLI::ParseError& error) {
        return std::string(error.what());
    }
    MutableOptions() = std::move(o);
    return std::nullopt;
}

} // namespace velquin::host
