/*
 * Puts a sentence on the prompt panel after an answer and animates the panel while the round
 * buttons are locked. Awake must run first: it copies the widget references into statics and loads
 * the older prompt list. ShowPrompts then tries the generator, falls back to LegacyPrompt when the
 * label is still empty, and starts AnimatePrompt on the panel instance. The pulse's starting scale
 * is shared between the routine and ShowPrompts, so that a new prompt can interrupt a running
 * pulse without leaving the panel enlarged.
 */
#include "game/ShowPromptScreen.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "game/GameManager.h"
#include "game/PromptManager.h"
#include "platform/app/App.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"
#include "platform/store/Resources.h"
#include "reporting/Reporting.h"

namespace velquin {

platform::Ref<platform::Label> ShowPromptScreen::promptText;
platform::ObjectRef ShowPromptScreen::staticPrompt;
platform::Ref<platform::Button> ShowPromptScreen::staticNextRound;
platform::Ref<platform::Button> ShowPromptScreen::staticGemsButton;
platform::Ref<ShowPromptScreen> ShowPromptScreen::instance;
std::string ShowPromptScreen::newjson;
bool ShowPromptScreen::m_bLocalTraceFlag = false;

namespace {

// The panel's scale before the running pulse began, so a pulse cut short can put it back.
std::optional<platform::Vec3> s_pulseBase;

platform::StaticReset s_reset([] {
    ShowPromptScreen::promptText = nullptr;
    ShowPromptScreen::staticPrompt = nullptr;
    ShowPromptScreen::staticNextRound = nullptr;
    ShowPromptScreen::staticGemsButton = nullptr;
    ShowPromptScreen::instance = nullptr;
    ShowPromptScreen::newjson.clear();
    ShowPromptScreen::m_bLocalTraceFlag = false;
    s_pulseBase.reset();
});

// Shown when neither the grammar nor the older list gives a sentence.
constexpr const char* FALLBACK_CORRECT_PROMPT = "Great job! How did you know which face it was?";
constexpr const char* FALLBACK_INCORRECT_PROMPT = "Nice try. Let's look at the face together!";

std::string LegacyLabel(const std::string& strEntry)
{
    return "Ask this: <i>\"" + strEntry + "\"</i>";
}

// Picks the JSON key of the older list from the answer and the emotion word. The keys do not
// simply repeat the word: "surprised" leads to correctSurprisePrompts or incorrectSurprisePrompts.
const char* LegacyListName(bool bCorrect, const std::string& strEmotion)
{
    if (strEmotion == "happy")
        return bCorrect ? "correctHappyPrompts" : "incorrectHappyPrompts";
    if (strEmotion == "angry")
        return bCorrect ? "correctAngryPrompts" : "incorrectAngryPrompts";
    if (strEmotion == "sad")
        return bCorrect ? "correctSadPrompts" : "incorrectSadPrompts";
    if (strEmotion == "surprised")
        return bCorrect ? "correctSurprisePrompts" : "incorrectSurprisePrompts";
    return "correctHappyPrompts";
}

void SetInteractable(const platform::Ref<platform::Button>& button, bool bInteractable)
{
    if (auto* target = button.Get())
        target->interactable = bInteractable;
}

platform::Ref<platform::Button> FindButton(const char* name)
{
    if (platform::GameObject* object = platform::Engine::Get().FindAny(name))
        if (auto* button = object->GetComponent<platform::Button>())
            return button->GetRef<platform::Button>();
    return nullptr;
}

// Puts the panel back to the scale saved by AnimatePrompt and forgets it. With nothing saved, as
// when a pulse is stopped during its initial wait, it does nothing, so calling it twice is
// harmless.
void RestorePulseBase()
{
    if (!s_pulseBase)
        return;
    if (platform::GameObject* panel = ShowPromptScreen::staticPrompt.Get())
        panel->GetLayout().scale = *s_pulseBase;
    s_pulseBase.reset();
}

// Waits until engine time `t` (at least until the next frame).
platform::detail::WaitAwaiter UntilTime(double t)
{
    return platform::Seconds(t - platform::Engine::Get().Time());
}

} // namespace

void ShowPromptScreen::Awake()
{
    instance = GetRef<ShowPromptScreen>();
    promptText = prompt;
    staticPrompt = promptPanel ? promptPanel : Object().GetRef();
    staticNextRound = nextRound ? nextRound : FindButton(NEXT_ROUND_BUTTON_NAME);
    staticGemsButton = gemsButton ? gemsButton : FindButton(GEMS_BUTTON_NAME);
    if (!promptText)
        Shared::Warn("The prompt panel has no prompt label; prompts cannot be shown.");
    // A missing resource leaves this empty. LegacyPrompt then fails to parse it, catches the
    // exception and uses a built-in sentence.
    newjson = LoadResourceTextfile(LEGACY_PROMPTS_PATH);
}

std::string ShowPromptScreen::LoadResourceTextfile(std::string path)
{
    constexpr std::string_view kJson = ".json";
    // The suffix is removed before the lookup, so "a/b.json" and "a/b" load the same resource.
    if (path.ends_with(kJson))
        path.erase(path.size() - kJson.size());
    if (std::optional<std::string> text = platform::Resources::LoadText(path))
        return *text;
    Shared::Warn("No packed text resource at " + path + ".");
    return {};
}

std::string ShowPromptScreen::LegacyPrompt(bool bChildWasCorrect, const std::string& strEmotion)
{
    const char* listName = LegacyListName(bChildWasCorrect, strEmotion);
    std::vector<std::string> aPrompts;
    try {
        const nlohmann::json legacy = nlohmann::json::parse(newjson);
        // A missing or null list leaves aPrompts empty, and so does an entry that is not a string,
        // because the conversion throws before the assignment. All of these end in the built-in
        // sentence below.
        if (auto it = legacy.find(listName); it != legacy.end() && !it->is_null())
            aPrompts = it->get<std::vector<std::string>>();
    } catch (const std::exception& ex) {
        Shared::Warn(std::string("The older prompt list does not parse: ") + ex.what());
    }
    if (aPrompts.empty()) {
        Shared::Warn(std::string("The older prompt list has no entries in ") + listName +
                     "; a built-in prompt is shown.");
        return LegacyLabel(bChildWasCorrect ? FALLBACK_CORRECT_PROMPT : FALLBACK_INCORRECT_PROMPT);
    }

    const int nCount = static_cast<int>(aPrompts.size());
    int nIndex = 0;
    // Only correct answers avoid a repeat and update lastPromptIndex; a prompt for a wrong answer
    // is drawn from the whole list and leaves the stored index alone.
    if (!bChildWasCorrect) {
        nIndex = platform::Random::Range(0, nCount);
    } else {
        const int nLast = GlobalVariables::lastPromptIndex;
        if (nCount == 1) {
            nIndex = 0; // the only entry, even when it was the last one shown
        } else if (nLast >= 0 && nLast < nCount) {
            // One draw over the other entries: as uniform as drawing until it differs, and bounded.
            nIndex = platform::Random::Range(0, nCount - 1);
            // Closes the gap left by the previous index. With five entries and nLast 2 the draw
            // gives 0 to 3; 0 and 1 stay, while 2 and 3 become 3 and 4, so 2 cannot come up.
            if (nIndex >= nLast)
                ++nIndex;
        } else {
            // The stored index does not fit this list, for instance because it came from a longer
            // list of another emotion, so there is nothing to exclude.
            nIndex = platform::Random::Range(0, nCount);
        }
        GlobalVariables::lastPromptIndex = nIndex;
        Shared::OptionalTrace(m_bLocalTraceFlag, strEmotion);
    }
    return LegacyLabel(aPrompts[static_cast<std::size_t>(nIndex)]);
}

void ShowPromptScreen::ShowPrompts()
{
    platform::Label* label = promptText.Get();
    if (!label) {
        Shared::Warn("ShowPrompts: there is no prompt panel; no prompt is shown.");
        return;
    }
    // Clearing comes first because an empty label is the signal for the fallback further down; the
    // previous round's sentence would otherwise suppress it.
    label->SetText({});
    // The sentence is the app's own, its italics written as marks.
    label->marks = platform::TextMarks::Italics;
    // The round controller hides the panel's children between rounds; the prompt brings them back.
    if (platform::GameObject* panel = staticPrompt.Get()) {
        panel->SetActive(true);
        for (const auto& child : panel->Children())
            child->SetActive(true);
    }
    label->Object().SetActive(true);

    const bool bCorrect = GlobalVariables::childWasCorrect;
    if (PromptManager* manager = PromptManager::instance.Get()) {
        // An exception from the generator leaves the label empty and so leads to the older list.
        // One thrown while the report is being set up comes after the text was set, and the
        // generated sentence stays.
        try {
            label->SetText(manager->GeneratePrompt(DifficultyMode::ALL,
                                                   bCorrect ? PromptClass::CORRECT : PromptClass::INCORRECT,
                                                   GlobalVariables::correctEmotion));
            // The report runs on the manager, which outlives the game screen.
            platform::Routine report = Reporting::SendPromptEventReport(
                manager->selectedPrompt, manager->selectedPromptModel, manager->selectedPromptText,
                GlobalVariables::roundNumber, ReportCallback {});
            if (report.Valid())
                manager->StartRoutine(std::move(report));
        } catch (const std::exception& ex) {
            Shared::OptionalTrace(m_bLocalTraceFlag,
                                  std::string("Error generating prompt using encoded grammar. Falling back to legacy method: ") +
                                      ex.what());
        }
    }
    if (label->text.empty())
        label->SetText(LegacyPrompt(bCorrect, GlobalVariables::correctEmotion));

    Shared::OptionalTrace(m_bLocalTraceFlag, label->text);
    if (ShowPromptScreen* panel = instance.Get()) {
        // The scale has to be restored before the new run starts. The new routine takes its base
        // from the panel, so a pulse cut off at 1.10 would otherwise make 1.10 the new resting
        // scale.
        if (panel->IsRoutineRunning("AnimatePrompt")) {
            panel->StopRoutine("AnimatePrompt");
            RestorePulseBase();
        }
        panel->StartRoutine("AnimatePrompt", AnimatePrompt());
    }
}

// Runs for about 4.8 seconds: 1.5 of waiting, then three rounds of 0.8 for the pulse and 0.3 for
// the pause. The buttons stay locked throughout.
platform::Routine ShowPromptScreen::AnimatePrompt()
{
    SetInteractable(staticNextRound, false);
    SetInteractable(staticGemsButton, false);

    // Steps are timed from the start, so frame lengths do not stretch the pulse.
    double t = platform::Engine::Get().Time() + INITIAL_WAIT_SECS;
    co_await UntilTime(t);

    // Saved only after the wait, just before the first change of scale; until then there is
    // nothing to restore.
    if (platform::GameObject* panel = staticPrompt.Get())
        s_pulseBase = panel->GetLayout().scale;
    constexpr int kHalf = STEPS_PER_PULSE / 2;
    for (int nPulse = 0; nPulse < PULSE_COUNT; ++nPulse) {
        for (int nStep = 1; nStep <= STEPS_PER_PULSE; ++nStep) {
            t += PULSE_SECS / STEPS_PER_PULSE;
            co_await UntilTime(t);
            // Looked up again after each wait, since the panel may have gone while the routine was
            // suspended. Skipping a step still advances t, so the timing holds.
            platform::GameObject* panel = staticPrompt.Get();
            // With reduced motion the panel stays still; the buttons still unlock after the pulse's time.
            if (!panel || !s_pulseBase || platform::App().accessibility.reduceMotion)
                continue;
            // Each step's scale is set from the base, so the pulse ends exactly where it began.
            const int nRise = nStep <= kHalf ? nStep : STEPS_PER_PULSE - nStep;
            // The rise climbs to 15 at the middle step and falls back to 0 at step 30. Steps 5 and
            // 25 both give 0.15 * 5 / 15 = 0.05, and step 15 gives the full 0.15.
            const float fDelta = PULSE_SIZE * static_cast<float>(nRise) / static_cast<float>(kHalf);
            platform::Vec3& scale = panel->GetLayout().scale;
            scale.x = nRise == 0 ? s_pulseBase->x : s_pulseBase->x + fDelta;
            scale.y = nRise == 0 ? s_pulseBase->y : s_pulseBase->y + fDelta;
        }
        t += PAUSE_AFTER_PULSE_SECS;
        co_await UntilTime(t);
    }
    RestorePulseBase();

    // With the cool-down on, this button stays locked here; the gems button is unlocked either
    // way.
    if (!GameManager::SHOULD_COOLDOWN_NEXT_ROUND)
        SetInteractable(staticNextRound, true);
    SetInteractable(staticGemsButton, true);
}

} // namespace velquin
