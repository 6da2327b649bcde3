// Facts about the running application and device: which phone platform the desktop build
// plays, editor and debug-build flags, version, language, device model and identifiers, the
// persistent data folder, the packed-resource folder and the local clock. The host fills them
// from its command line and the machine; a test sets them directly. Time since start is the
// engine's clock (Engine::Time), not a fact kept here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velquin::platform {

/// The phone platform the desktop build plays (--platform).
enum class PlatformProfile { Android,
                             Ios,
                             Linux };

/// What the adult has asked of reading and motion, as a phone's accessibility settings say it:
/// the desktop's by default, the command line's when given. Every screen reads it here.
struct AccessibilityFacts {
    static constexpr float kMinFontScale = 1.0f;
    static constexpr float kMaxFontScale = 2.0f;
    float fontScale { 1.0f };    ///< text size, kMinFontScale to kMaxFontScale
    bool reduceMotion { false }; ///< things stand still instead of drifting, pulsing and fading
};

struct AppFacts {
    PlatformProfile platform { PlatformProfile::Android };
    bool editor { false };     ///< running inside the development editor (--editor)
    bool debugBuild { false }; ///< a debug build (--debug-build)
    std::string version { "1.0.0" };
    /// Name of the system language as the platform reports it ("English", "ChineseSimplified").
    std::string systemLanguage { "English" };
    std::string deviceModel { "Velquin Desktop" };
    /// The platform's unique device identifier (an iOS phone's vendor identifier).
    std::string deviceUniqueId { "00000000-0000-0000-0000-000000000000" };
    /// The value the Android bridge reads from android.os.Build.SERIAL.
    std::string androidSerial { "VELQUIN-DESKTOP" };
    std::filesystem::path dataFolder { "velquin-data" };
    std::filesystem::path resourceFolder { VELQUIN_PACKED_RESOURCES };
    /// Local date and time in 100-nanosecond ticks since 0001-01-01 00:00:00.
    std::function<std::int64_t()> localTicks;
    AccessibilityFacts accessibility;
};

/// The process's facts. Defaults: the Android profile, the machine's local clock.
AppFacts& App();

/// Local time now, in ticks (App().localTicks, or the machine's clock when it is unset).
std::int64_t LocalTicksNow();

/// The machine's local clock in ticks since 0001-01-01.
std::int64_t MachineLocalTicks();

} // namespace velquin::platform
