#include "link/BluetoothMessageHandler.h"

namespace velquin {

void BluetoothMessageHandler::DispatchMessage(const std::string& /*message*/) { }

} // namespace velquin
