// "ErrorDialog": the message box over a quiet page: the text ("ErrorText"), the exit button
// ("OptionScreenExitButton", its action set by the dialog), and the extra buttons the dialog's
// type shows: forgot password, and yes and no for the sign-out question.
#include "account/ButtonHandlers.h"
#include "account/ErrorMessage.h"
#include "platform/engine/Engine.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using platform::GameObject;
using platform::TextAlign;

namespace {
constexpr float kBoxWidth = 800; // design width; the dialog fits it to the screen
constexpr float kInnerWidth = kBoxWidth - 80;
} // namespace

void BuildErrorDialog()
{
    AddSharedManagers();
    GameObject& canvas = platform::Engine::Get().CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    // The page's colour is the one around the canvas on a taller phone, so no band shows there.
    canvas.AddComponent<platform::Panel>(Theme::Background);

    GameObject& box = Theme::Card(canvas, "errorDialogBox", { 0, 0 }, { kBoxWidth, 760 });
    // The message fills the room above the buttons the dialog's type shows, so that it does not
    // float high above a lone button row.
    const float messageBottom = ErrorMessage::errorType == ErrorMessage::ErrorType::FORGOT ? -10 : -170;
    const float messageTop = 340;
    Theme::AddLabel(box, ErrorMessage::ERROR_TEXT_NAME, "", { 0, (messageTop + messageBottom) / 2 },
                    { kInnerWidth, messageTop - messageBottom }, Theme::BodySize, Theme::Text, TextAlign::Center);

    auto& dialog = canvas.AddComponent<ErrorMessage>();
    auto& handlers = canvas.AddComponent<ButtonHandlers>();
    const platform::Ref<ButtonHandlers> nav = handlers.GetRef<ButtonHandlers>();

    // The exit button's action is the dialog's to set (toScene).
    Localize(Theme::PrimaryButton(box, ErrorMessage::EXIT_BUTTON_NAME, "OK", { 0, -270 }, { kInnerWidth, kTouchHeight }),
             "dialog_ok_button");
    platform::Button& forget = Bind(Localize(Theme::SecondaryButton(box, "toForgotPassword", "Forgot your password?",
                                                                    { 0, -110 }, { kInnerWidth, kTouchHeight }),
                                             "signin_forgot_button"),
                                    "toForgotPassword", [nav] {
                                        if (auto* n = nav.Get())
                                            n->toForgotPassword();
                                    });
    const float half = (kInnerWidth - 30) / 2;
    platform::Button& yes = Bind(Localize(Theme::PrimaryButton(box, "LogOut", "Sign out", { -half / 2 - 15, -270 },
                                                               { half, kTouchHeight }),
                                          "dialog_sign_out_button"),
                                 "LogOut", [nav] {
                                     if (auto* n = nav.Get())
                                         n->LogOut();
                                 });
    platform::Button& no = Bind(Localize(Theme::SecondaryButton(box, "toBack", "Cancel", { half / 2 + 15, -270 },
                                                                { half, kTouchHeight }),
                                         "dialog_cancel_button"),
                                "toBack", [nav] {
                                    if (auto* n = nav.Get())
                                        n->toBack();
                                });
    for (platform::Button* extra : { &forget, &yes, &no })
        extra->Object().SetActive(false);

    // The phone's back key: as the exit button (or "no" in the sign-out question).
    platform::Engine::Get().SetBackAction(canvas, [exit = canvas.FindChild("errorDialogBox")->FindChild(ErrorMessage::EXIT_BUTTON_NAME)->GetRef(),
                                                   no = no.Object().GetRef()] {
        for (const platform::ObjectRef& button : { exit, no })
            if (button && button->ActiveInHierarchy()) {
                button->GetComponent<platform::Button>()->Click();
                return;
            }
    });
    dialog.forgetButton = forget.Object().GetRef();
    dialog.yesButton = yes.Object().GetRef();
    dialog.noButton = no.Object().GetRef();
    dialog.errorDialogBox = box.GetRef();
}

} // namespace velquin
