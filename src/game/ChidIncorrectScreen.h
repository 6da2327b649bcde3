// The incorrect-answer panel: the round's target and distractor emotions side by side, so the
// adult sees which face the child took for which. The pictures come from
// GlobalVariables.emoticonMap (filled by the make-a-face panel).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class ChidIncorrectScreen : public platform::Component {
public:
    /// The two pictures, found by their names "CorrectEmotion" and "IncorrectEmotion".
    platform::Ref<platform::Image> correctEmotion;
    platform::Ref<platform::Image> incorrectEmotion;
    /// Their panels.
    platform::ObjectRef correctEmotionObject;
    platform::ObjectRef incorrectEmotionObject;

    /// Shows the pictures of the target and the distractor. A missing widget or picture leaves
    /// that side unchanged (with a warning).
    void showIncorrectScreen();
};

} // namespace velquin
