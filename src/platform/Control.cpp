/*
 * Hands the control's own object to the engine as the selected control.
 */
#include "platform/Control.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace velquin::platform {

void Control::Select() { Engine::Get().SetSelectedControl(&Object()); }

} // namespace velquin::platform
