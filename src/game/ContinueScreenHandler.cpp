/*
 * Turns the two choices of the continue panel into calls on the live game, its clock and the link.
 */
#include "game/ContinueScreenHandler.h"

#include "game/GameManager.h"
#include "game/GameTimer.h"
#include "link/Bluetooth.h"

namespace velquin {

void ContinueScreenHandler::ContinueScript()
{
    // Without a live game there is no clock or button to change.
    GameManager* manager = GameManager::instance.Get();
    if (!manager)
        return;
    if (GameTimer* timer = manager->Timer()) {
        timer->ResetCountDown(GameTimer::EXTENSION_SECS);
        timer->ResumeCountDown();
    }
    if (manager->nextRoundBtnText)
        manager->nextRoundBtnText->SetText(GameManager::NEXT_ROUND_TEXT);
    if (manager->nextRoundButton)
        manager->nextRoundButton->interactable = true;
}

void ContinueScreenHandler::EndGameScript()
{
    if (GameManager* manager = GameManager::instance.Get())
        manager->ShowGameSummary();
    // Stopped even without a live game, and after the summary when there is one.
    Bluetooth::Instance().Stop();
}

} // namespace velquin
