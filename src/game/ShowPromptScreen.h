// The prompt panel of the game screen: after each answer it shows the sentence the adult reads
// aloud to the child (from the prompt grammar, else from the older packed prompt list), starts
// the prompt-event report, and pulses the panel three times before it unlocks the round buttons.
// Its widgets are copied into statics when the panel is created, so that the round controller
// can call the static operations.
//
// Not the generator (PromptManager) and not the next-round countdown (GameManager), which
// unlocks the next-round button itself while the cool-down is on.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Types.h"

namespace velquin {

namespace platform {
class Button;
class Label;
} // namespace platform

class ShowPromptScreen : public platform::Component {
public:
    /// Switch of this class's optional traces (false; tests may set it).
    static bool m_bLocalTraceFlag;

    static constexpr double INITIAL_WAIT_SECS = 1.5;
    static constexpr int PULSE_COUNT = 3;
    static constexpr int STEPS_PER_PULSE = 30;
    static constexpr double PULSE_SECS = 0.8;
    static constexpr float PULSE_SIZE = 0.15f; ///< added to, then taken from, the x and y scale
    static constexpr double PAUSE_AFTER_PULSE_SECS = 0.3;

    /// The older prompt list, a packed text resource.
    static constexpr const char* LEGACY_PROMPTS_PATH = "LocalizedText/Prompts/newPrompts.json";
    /// Where the round buttons are found when the fields below are not set.
    static constexpr const char* NEXT_ROUND_BUTTON_NAME = "nextRoundButtonObject";
    static constexpr const char* GEMS_BUTTON_NAME = "gemsButtonObject";

    // Statics, filled when the panel is created.
    static platform::Ref<platform::Label> promptText;
    static platform::ObjectRef staticPrompt;
    static platform::Ref<platform::Button> staticNextRound;
    static platform::Ref<platform::Button> staticGemsButton;
    static platform::Ref<ShowPromptScreen> instance;
    /// The older prompt list as text, read once when the panel is created.
    static std::string newjson;

    // The screen's fields: the prompt label and the panel (this object when unset); the round
    // buttons, found by name when unset.
    platform::Ref<platform::Label> prompt;
    platform::ObjectRef promptPanel;
    platform::Ref<platform::Button> nextRound;
    platform::Ref<platform::Button> gemsButton;

    void Awake() override;

    /// Fills the prompt label for this round's answer and target emotion (grammar first, the
    /// older list next, a built-in sentence last, so the label is never left empty), shows the
    /// panel, starts the prompt-event report for a generated prompt, and starts the pulse.
    static void ShowPrompts();
    /// The pulse: locks both round buttons, waits, pulses the panel's scale three times and
    /// puts it back exactly, then unlocks the gems button and, unless the next-round cool-down
    /// is on, the next-round button.
    static platform::Routine AnimatePrompt();
    /// The packed text at `path` (a final ".json" removed first), or "" with a warning.
    static std::string LoadResourceTextfile(std::string path);

    /// The older list's prompt for the answer and target word, as the label shows it ("Ask
    /// this: <i>"..."</i>"). After a correct answer the index differs from the previous one
    /// whenever the list has two entries or more, and is stored in
    /// GlobalVariables::lastPromptIndex. A missing, empty or broken list gives a built-in
    /// sentence of the answer's class.
    static std::string LegacyPrompt(bool bChildWasCorrect, const std::string& strEmotion);
};

} // namespace velquin
