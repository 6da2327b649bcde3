// The bridge to Android platform classes: reads a static text field of a named Android class.
// The desktop build has no Android runtime, so the one field the system reads,
// android.os.Build.SERIAL, comes from the app facts (App().androidSerial, a setting of the host).
// Not a general reflection layer: other classes and fields are absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/app/App.h"

namespace velquin::platform {

class AndroidBridge {
public:
    /// The value of the static text field `field` of the Android class `className`, or nullopt
    /// when the bridge does not know it.
    static std::optional<std::string> GetStaticString(std::string_view className, std::string_view field)
    {
        if (className == "android.os.Build" && field == "SERIAL")
            return App().androidSerial;
        return std::nullopt;
    }
};

} // namespace velquin::platform
