// A label that fills itself from the localized text store: each time it is enabled it looks its
// `key` up and, when the store has a text for it, puts that text into the label on its own
// object or, failing that, the first label below it (a button's caption). A key the store lacks
// leaves the text the label was designed with, and so does a missing store.
//
// It reads the store only when enabled: texts that arrive later reach it the next time it is
// enabled.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace velquin {

class LocalizedText : public platform::Component {
public:
    LocalizedText() = default;
    explicit LocalizedText(std::string key_) : key(std::move(key_)) { }

    /// The text key, set with the screen.
    std::string key;

    void OnEnable() override;
};

} // namespace velquin
