// The preference store seam: text and integer values by key that outlive the app, and a
// protected area for credentials (the sign-in token), whose values are never kept in the clear.
// The host installs the SQLite store (SqlitePreferences); until it does, and in tests, Current()
// is an in-memory store (MemoryPreferences), so nothing reaches the disk.
//
// A key holds one value: setting it as text, integer or protected text replaces whatever it held.
// Reads fall back to the caller's default for a missing key or a value of another kind. Failures
// are warned about by the store, naming the key and never the value.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

namespace velquin::platform {

/// What went wrong with the protected area's key, for the adult to be told.
enum class ProtectedAreaTrouble { None,
                                  Replaced,      ///< the key file was bad: a new key, old sealed values gone
                                  Unavailable }; ///< no key: nothing protected can be kept

class Preferences {
public:
    virtual ~Preferences() = default;

    /// Obtains the protected area's key when not done yet and says what went wrong with it;
    /// a trouble is reported once, later calls give None.
    virtual ProtectedAreaTrouble TakeProtectedAreaTrouble() { return ProtectedAreaTrouble::None; }

    /// The text of `key`, or `defaultValue` when it is missing or not plain text.
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    /// False (after a warning) when the value could not be written.
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
    /// The integer of `key`, or `defaultValue` when it is missing or not an integer.
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual bool SetInt(const std::string& key, int value) = 0;
    /// The protected text of `key`, or `defaultValue` when it is missing, not protected, or
    /// cannot be opened (warned).
    virtual std::string GetProtectedString(const std::string& key, const std::string& defaultValue) = 0;
    /// Keeps `value` sealed; false (warned) when the protected area is not available.
    virtual bool SetProtectedString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    /// Removes `key` of whatever kind; true when it is gone afterwards.
    virtual bool DeleteKey(const std::string& key) = 0;

    /// The process's store; a fresh MemoryPreferences until SetCurrent.
    static Preferences& Current();
    /// Replaces the process's store; nullptr restores a fresh MemoryPreferences.
    static void SetCurrent(std::shared_ptr<Preferences> preferences);
};

/// A store in memory only, for tests and for a run whose database cannot be used. Protected
/// values are kept apart from the plain ones, so a test can tell them apart.
class MemoryPreferences : public Preferences {
public:
    struct Protected {
        std::string value;
    };
    using Value = std::variant<std::string, int, Protected>;

    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    bool SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue) override;
    bool SetInt(const std::string& key, int value) override;
    std::string GetProtectedString(const std::string& key, const std::string& defaultValue) override;
    bool SetProtectedString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    bool DeleteKey(const std::string& key) override;

    /// Every value, by key.
    std::map<std::string, Value> values;
};

} // namespace velquin::platform
