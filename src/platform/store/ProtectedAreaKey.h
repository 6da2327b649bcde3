// The key of the preference store's protected area: 32 random bytes kept outside the data
// folder, so that a copy of the data folder alone never opens a protected value.
//
// Where it lives: in the desktop's secret store (Secret Service, through libsecret) when one
// answers within `secretServiceTimeout` (the wait is bounded, start-up never hangs on it); else
// in a key file readable only by the user, `protected-area.key` in the config folder
// ($XDG_CONFIG_HOME/velquin, ~/.config/velquin, or --config-dir), made on first use. A config
// folder named on the command line means the key file only: tests and scripts never touch the
// user's secret store. Not a cipher: SqlitePreferences seals with the key.
//
// The config folder's mode is never changed: a folder of this user that nobody else may write
// to holds the key file itself; a shared one (another user's, or one others may write to, as
// /tmp) gets a private folder "velquin-<uid>" of our own inside it. A key file that gives no key
// (damaged, empty, unreadable, a link, another user's) is moved aside, never deleted, and a new
// key is made; the caller learns of it once, to tell the adult.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/Preferences.h"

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

    using Trouble = ProtectedAreaTrouble;

    /// The key, from the secret store or the key file (made when missing or replaced); nothing,
    /// after a warning, when neither gives one. `trouble` says whether a bad key file was replaced.
    static std::optional<Bytes> Obtain(const Options& options, Trouble* trouble = nullptr);
    /// The config folder of this user: $XDG_CONFIG_HOME/velquin, else ~/.config/velquin.
    static std::filesystem::path DefaultConfigFolder();

private:
    static std::optional<Bytes> FromSecretService(const Options& options);
    static std::optional<Bytes> FromKeyFile(const std::filesystem::path& folder, Trouble* trouble);
    /// The folder the key file lives in (`folder`, or a private one of ours inside a shared
    /// one); empty, after a warning, when there is none.
    static std::filesystem::path PrivateFolder(const std::filesystem::path& folder);
    /// Moves a key file that gives no key aside; false (warned) when it cannot be moved.
    static bool MoveAside(const std::filesystem::path& file, const std::string& why);
};

} // namespace velquin::platform
