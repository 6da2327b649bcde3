/*
 * Holds the game at the welcome screen until the glass is connected, then opens the first round.
 * Update follows deviceConnected each frame, while beginGame starts a routine that fades the
 * screen out and only then sets up the round. The round starts through shared state: the emotion
 * message, the flag that a target is set and the mailbox result, with the message also sent to the
 * glass.
 */
#include "game/IntialScreen.h"

#include "foundation/GlobalVariables.h"
#include "foundation/ObjectNames.h"
#include "foundation/Shared.h"
#include "game/SendEmotionToGlass.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

platform::Ref<IntialScreen> IntialScreen::unique;
bool IntialScreen::m_bLocalTraceFlag = false;

namespace {
platform::StaticReset s_reset([] {
    IntialScreen::unique = {};
    IntialScreen::m_bLocalTraceFlag = false;
});
} // namespace

void IntialScreen::Awake() { unique = GetRef<IntialScreen>(); }

void IntialScreen::Update()
{
    if (continueButton)
        continueButton->interactable = GlobalVariables::deviceConnected;
    if (waitingText && waitingText->ActiveSelf() == GlobalVariables::deviceConnected)
        waitingText->SetActive(!GlobalVariables::deviceConnected);
    if (GlobalVariables::deviceConnected)
        GlobalVariables::pairedWithDevice = true;
}

void IntialScreen::beginGame()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, ">>>>> IS.beginGame ()");
    StartRoutine("beginGame", BeginGameRoutine());
}

platform::Routine IntialScreen::BeginGameRoutine()
{
    platform::GameObject* panel = platform::Engine::Get().Find(ObjectNames::WelcomeScreen);
    // Without a welcome screen of that name, the object this component sits on is faded instead.
    if (!panel)
        panel = &Object();
    platform::ObjectRef welcome = panel->GetRef();
    platform::Engine::Get().FadeOut(*panel, 0.7);
    // Also true when the screen is gone, so the routine cannot wait for ever.
    auto faded = [welcome] { return !welcome || welcome->Opacity() <= 0.0f; };
    co_await platform::Until(faded);
    if (!welcome)
        co_return;

    GlobalVariables::time = 0.0f;
    welcome->SetActive(false);
    // Has to come before the send below; ContinueAfterReconnect later repeats this stored message
    // to a returning glass.
    GlobalVariables::emotionMessage = SendEmotionToGlass::generateEmotion();
    GlobalVariables::targetEmotionSet = true;
    ParentAppMessageHandler::ParentAppResult = Shared::MakeFaceScreen;
    Messaging::SendBluetoothMessage(GlobalVariables::emotionMessage);
    if (quitButton)
        quitButton->interactable = true;
    Shared::OptionalTrace(m_bLocalTraceFlag, "<<<<< IS.beginGame ()");
}

} // namespace velquin
