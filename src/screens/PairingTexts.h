// The localized texts of the pairing and loading screens, each with its English default: the
// one place these screens look texts up, so that every key and default is listed here.
#pragma once

#include <string>

namespace velquin {

class PairingTexts {
public:
    /// The text of `key` in the active language, or `strDefault` when there is none (or no
    /// localized text store yet).
    static std::string Get(const std::string& key, const std::string& strDefault);
};

} // namespace velquin
