/*
 * Hands the control's own object to the engine as the selected one.
 */
#include "platform/engine/Control.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace velquin::platform {

void Control::Select() { Engine::Get().SetSelectedControl(&Object()); }

} // namespace velquin::platform
