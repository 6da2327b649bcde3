/*
 * Shows a message to the adult in a dialog screen and sends the adult on to the login or
 * password-reset screen. The message, dialog type and exit target are static, so a screen that is
 * about to go away can set them and the dialog that loads next can still read them. Start reads
 * the type and target once, which is why they must be set before the dialog screen is loaded. The
 * text travels separately: a flag marks it as pending, and Update copies it to the label.
 */
#include "account/ErrorMessage.h"

#include "account/ChooseInitialScene.h"
#include "account/PersistentVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"

namespace velquin {

std::string ErrorMessage::m_strMessage;
bool ErrorMessage::s_bUpdateTextFromMessage = false;
ErrorMessage::Scene ErrorMessage::goTo = ErrorMessage::Scene::LOGIN;
ErrorMessage::ErrorType ErrorMessage::errorType = ErrorMessage::ErrorType::NORMAL;
platform::ObjectRef ErrorMessage::errorText;
platform::ObjectRef ErrorMessage::exitScene;

namespace {
platform::StaticReset s_reset([] {
    ErrorMessage::m_strMessage.clear();
    ErrorMessage::s_bUpdateTextFromMessage = false;
    ErrorMessage::goTo = ErrorMessage::Scene::LOGIN;
    ErrorMessage::errorType = ErrorMessage::ErrorType::NORMAL;
    ErrorMessage::errorText = {};
    ErrorMessage::exitScene = {};
});

void SetShown(const platform::ObjectRef& object, bool shown)
{
    if (object)
        object->SetActive(shown);
}
} // namespace

void ErrorMessage::SetMessage(std::string text)
{
    m_strMessage = std::move(text);
    s_bUpdateTextFromMessage = true;
}

void ErrorMessage::toScene(Scene scene)
{
    auto* button = exitScene ? exitScene->GetComponent<platform::Button>() : nullptr;
    if (!button || scene == Scene::LOGOUT)
        return;
    // The old actions go first, so that one tap cannot follow two targets.
    button->onClick.Clear();
    if (scene == Scene::LOGIN)
        button->onClick.Add("toLogin", [] { toLogin(); });
    else
        button->onClick.Add("toForgot", [] { toForgot(); });
}

void ErrorMessage::toForgot()
{
    PersistentVariables::ClearGems();
    platform::Screens::Load(Utils::ForgotPasswordScene);
}

void ErrorMessage::toLogin()
{
    PersistentVariables::ClearGems();
    platform::Screens::Load(ChooseInitialScene::LoginScreen());
    Shared::AlwaysTrace("ErrorMessage.toLogin()");
}

void ErrorMessage::Start()
{
    if (errorDialogBox) {
        auto& layout = errorDialogBox->GetLayout();
        // A width of zero would divide by zero, so such a box keeps its scale. Otherwise the
        // target is 0.85 * 1080 = 918: a box 800 wide gets the factor 1.1475, and height grows by
        // the same factor to keep the proportions.
        if (layout.size.x > 0) {
            const float factor = BOX_WIDTH_SHARE * SCREEN_WIDTH / layout.size.x;
            layout.scale = { layout.scale.x * factor, layout.scale.y * factor, 1 };
        }
        layout.position = { 0, 0 };
    }
    // A new playground screen: the gems of the last screen are gone.
    PersistentVariables::ClearGems();
    auto& engine = platform::Engine::Get();
    errorText = engine.FindAny(ERROR_TEXT_NAME) ? engine.FindAny(ERROR_TEXT_NAME)->GetRef() : platform::ObjectRef {};
    exitScene = engine.FindAny(EXIT_BUTTON_NAME) ? engine.FindAny(EXIT_BUTTON_NAME)->GetRef() : platform::ObjectRef {};
    // Needs exitScene from the lookup just above; without a button it does nothing.
    toScene(goTo);
    // The text set last, also when it was shown before (a new dialog screen has a new label).
    s_bUpdateTextFromMessage = true;
    if (errorType == ErrorType::FORGOT) {
        SetShown(forgetButton, true);
    } else if (errorType == ErrorType::LOGOUT) {
        // Yes and no replace the exit button here, which fits toScene leaving the exit's actions
        // alone for LOGOUT.
        SetShown(yesButton, true);
        SetShown(noButton, true);
        SetShown(exitScene, false);
    }
}

void ErrorMessage::Update()
{
    if (!s_bUpdateTextFromMessage)
        return;
    // While no label is found the flag stays set, so the next frame tries again and the text is
    // not lost.
    if (auto* label = errorText ? errorText->GetComponentInChildren<platform::Label>() : nullptr) {
        label->SetText(m_strMessage);
        s_bUpdateTextFromMessage = false;
    }
}

} // namespace velquin
