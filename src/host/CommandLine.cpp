#include <charconv>
#include <cstdlib>
#include <string_view>

#include "host/HostOptions.h"
#include "platform/engine/StaticReset.h"

namespace velquin::host {

namespace {
platform::StaticReset s_reset([] { MutableOptions() = HostOptions {}; });

bool ParseDouble(std::string_view text, double& out)
{
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end && *end == '\0';
}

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
} // namespace

const char* Usage()
{
    return "usage: velquin [options]\n"
           "  --platform android|ios|linux   the phone platform to play (default android)\n"
           "  --data-dir DIR                 persistent data folder\n"
           "  --config-dir DIR               where the key of the protected preferences lives\n"
           "  --resources DIR                packed resources folder\n"
           "  --serial-listen HOST:PORT      classic link listener\n"
           "  --ble-listen HOST:PORT         Bluetooth LE link listener\n"
           "  --server-root URL              Corvane service root\n"
           "  --resource-base URL            remote resource folder\n"
           "  --language NAME                system language (English, ChineseSimplified, ...)\n"
           "  --debug-build  --editor        application flags\n"
           "  --start-screen NAME            first screen (default V2-Login)\n"
           "  --website-url URL              the maker's web site (toCorvaneWebsite)\n"
           "  --log FILE                     also write the log to FILE\n"
           "  --headless                     no window (offscreen, software renderer)\n"
           "  --size WxH                     the phone's screen; the 1080x1920 screens scale to fit it\n"
           "  --seconds S                    quit after S seconds of app time\n"
           "  --fixed-dt DT                  frames as fast as possible, each DT seconds long\n"
           "  --ui-script FILE               run a UI script\n"
           "  --screenshot FILE              write a PNG of the last frame at exit\n"
           "  --measure-startup              print start-up and memory figures\n"
           "  --debug-overlay                show the glass-event simulator (F12 toggles it)\n"
           "  --device-model MODEL           the device model (\"Google Glass 1\": overlays show a result only)\n"
           "  --heart-rate BPM               a steady rate for the android profile's heart-rate tracker\n";
}

std::optional<std::string> ParseCommandLine(int argc, const char* const* argv)
{
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--debug-build") {
            o.debugBuild = true;
        } else if (arg == "--editor") {
            o.editor = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--measure-startup") {
            o.measureStartup = true;
        } else if (arg == "--debug-overlay") {
            o.debugOverlay = true;
        } else if (!value(v)) {
            return "unknown option or missing value: " + std::string(arg);
        } else if (arg == "--platform") {
            if (v == "android")
                o.platform = platform::PlatformProfile::Android;
            else if (v == "ios")
                o.platform = platform::PlatformProfile::Ios;
            else if (v == "linux")
                o.platform = platform::PlatformProfile::Linux;
            else
                return "--platform must be android, ios or linux, not " + v;
        } else if (arg == "--data-dir") {
            o.dataDir = v;
        } else if (arg == "--config-dir") {
            o.configDir = v;
        } else if (arg == "--resources") {
            o.resourcesDir = v;
        } else if (arg == "--serial-listen") {
            o.serialListen = v;
        } else if (arg == "--ble-listen") {
            o.bleListen = v;
        } else if (arg == "--server-root") {
            o.serverRoot = v;
        } else if (arg == "--resource-base") {
            o.resourceBase = v;
        } else if (arg == "--language") {
            o.language = v;
        } else if (arg == "--start-screen") {
            o.startScreen = v;
        } else if (arg == "--website-url") {
            o.websiteUrl = v;
        } else if (arg == "--log") {
            o.logFile = v;
        } else if (arg == "--size") {
            if (!ParseSize(v, o.width, o.height))
                return "--size must be WxH (16 to 8192 each), not " + v;
        } else if (arg == "--seconds") {
            if (!ParseDouble(v, o.seconds) || !(o.seconds >= 0))
                return "--seconds must be a number of seconds, not " + v;
        } else if (arg == "--fixed-dt") {
            if (!ParseDouble(v, o.fixedDt) || o.fixedDt <= 0 || o.fixedDt > 1)
                return "--fixed-dt must be a frame length in seconds (0 to 1), not " + v;
        } else if (arg == "--ui-script") {
            o.uiScript = v;
        } else if (arg == "--screenshot") {
            o.screenshot = v;
        } else if (arg == "--device-model") {
            if (v.empty())
                return std::string("--device-model needs a model name");
            o.deviceModel = v;
        } else if (arg == "--heart-rate") {
            if (!ParseDouble(v, o.heartRate) || !(o.heartRate >= 0 && o.heartRate <= 400))
                return "--heart-rate must be beats per minute (0 to 400), not " + v;
        } else {
            return "unknown option: " + std::string(arg);
        }
    }
    MutableOptions() = std::move(o);
    return std::nullopt;
}

} // namespace velquin::host
