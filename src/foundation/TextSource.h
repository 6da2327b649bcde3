// The texts of the UI as the layers below localization ask for them: a key, and the text to show
// when nothing knows the key. The link's pairing controller, for one, names its status lines this
// way without knowing the localized text store, which sits above it.
//
// The live store registers its lookup and holds the returned subscription, so the lookup goes
// with the store. Until one is registered, and after it went, every key gives its default. Main
// thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Subscription.h"

namespace velquin {

class TextSource {
public:
    using Lookup = std::function<std::string(const std::string& key, const std::string& defaultValue)>;

    /// The text of `key` from the registered lookup, or `defaultValue` while none is registered.
    static std::string Text(const std::string& key, const std::string& defaultValue);
    /// Registers `lookup` in place of any earlier one, until the subscription goes.
    static platform::Subscription From(Lookup lookup);
};

} // namespace velquin
