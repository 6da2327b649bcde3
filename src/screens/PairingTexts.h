// How the pairing and loading screens and their controller look a text up: by key, with the
// English default beside it, which is used directly while no localized text store exists.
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
