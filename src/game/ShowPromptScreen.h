// The prompt panel of the game screen. (Being built: only what the round controller calls so far.)
#pragma once

#include "platform/Component.h"

namespace velquin {

class ShowPromptScreen : public platform::Component {
public:
    /// Shows this round's prompt on the prompt panel.
    static void ShowPrompts() { }
};

} // namespace velquin
