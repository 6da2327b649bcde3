// The key of the preference store's protected area: 32 random bytes kept outside the data
// folder, so that a copy of the data folder alone never opens a protected value.
//
// Where it lives: in the desktop's secret store (Secret Service, through libsecret) when one
// answers within `secretServiceTimeout` (the wait is bounded, start-up never hangs on it); else
// in a key file readable only by the user, `protected-area.key` in the config folder
// ($XDG_CONFIG_HOME/velquin, ~/.config/velquin, or --config-dir), made on first use. A config
// folder named on the command line means the key file only: tests and scripts never touch the
// user's secret store. Not a cipher: SqlitePreferences seals with the key.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace velquin::platform {

class ProtectedAreaKey {
public:
    static constexpr std::size_t kBytes = 32;
    static constexpr const char* kKeyFileName = "protected-area.key";
    using Bytes = std::array<unsigned char, kBytes>;

    struct Options {
        std::filesystem::path configFolder;   ///< where the key file lives
        bool useSecretService { false };      ///< ask the desktop's secret store first
        double secretServiceTimeout { 0.25 }; ///< seconds
        std::string keyName;                  ///< tells the secret store's keys apart (the data folder)
    };

    /// The key, from the secret store or the key file (made when missing); nothing, after a
    /// warning, when neither gives one.
    static std::optional<Bytes> Obtain(const Options& options);
    /// The config folder of this user: $XDG_CONFIG_HOME/velquin, else ~/.config/velquin.
    static std::filesystem::path DefaultConfigFolder();

private:
    static std::optional<Bytes> FromSecretService(const Options& options);
    static std::optional<Bytes> FromKeyFile(const std::filesystem::path& folder);
};

} // namespace velquin::platform
