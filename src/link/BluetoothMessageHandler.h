// Base of screen objects that handle link messages. Its one operation is empty and nothing calls
// it; received lines reach the app through Messaging::HandleBluetoothMessage instead.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace velquin {

class BluetoothMessageHandler : public platform::Component {
public:
    /// Does nothing.
    virtual void DispatchMessage(const std::string& message);
};

} // namespace velquin
