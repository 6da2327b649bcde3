// The pairing screen's controller. (Being built: only the debug overlay other subsystems call.)
#pragma once

#include <string>

#include "platform/Component.h"

namespace velquin {

class IntegratedBluetoothServer : public platform::Component {
public:
    /// Shows or hides the pairing screen's debug overlay; nothing without a pairing screen.
    static void ShowDebugMessage(const std::string& /*strMessage*/, bool /*bActive*/) { }
};

} // namespace velquin
