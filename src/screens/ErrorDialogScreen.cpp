// "ErrorDialog": the message box over a quiet page: the text ("ErrorText"), the exit button
// ("OptionScreenExitButton", its action set by the dialog), and the extra buttons the dialog's
// type shows: forgot password, and yes and no for the sign-out question.
#include "account/ButtonHandlers.h"

#include "account/ErrorMessage.h"
#include "foundation/ObjectNames.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"
#include <cassert>

namespace velquin {

using namespace account_widgets;
using kit::ButtonStyle;
using kit::Call;
using platform::GameObject;
using platform::TextAlign;

namespace {

constexpr float kBoxWidth = 800; // design width; the dialog fits it to the screen
constexpr float kInnerWidth = kBoxWidth - 80;

/// The buttons only some of the dialog's types show, hidden until the dialog shows them.
void AddExtraButtons(GameObject& box, ErrorMessage& dialog, ButtonHandlers& nav)
{
    const float half = (kInnerWidth - 30) / 2;
    platform::Button& forget = kit::AddButton(
        box, { .name = "toForgotPassword",
               .text = "Forgot your password?",
               .key = "signin_forgot_button",
               .at = { 0, -100 },
               .size = { kInnerWidth, kTouchHeight },
               .style = ButtonStyle::Outlined,
               .onClick = { Call("toForgotPassword", nav, &ButtonHandlers::toForgotPassword) } });
    platform::Button& yes = kit::AddButton(box, { .name = "LogOut",
                                                  .text = "Sign out",
                                                  .key = "dialog_sign_out_button",
                                                  .at = { -half / 2 - 15, -270 },
                                                  .size = { half, kTouchHeight },
                                                  .onClick = { Call("LogOut", nav, &ButtonHandlers::LogOut) } });
    platform::Button& no = kit::AddButton(box, { .name = "toBack",
                                                 .text = "Cancel",
                                                 .key = "dialog_cancel_button",
                                                 .at = { half / 2 + 15, -270 },
                                                 .size = { half, kTouchHeight },
                                                 .style = ButtonStyle::Outlined,
                                                 .onClick = { Call("toBack", nav, &ButtonHandlers::toBack) } });
    for (platform::Button* extra : { &forget, &yes, &no })
        extra->Object().SetActive(false);
    dialog.forgetButton = forget.Object().GetRef();
    dialog.yesButton = yes.Object().GetRef();
    dialog.noButton = no.Object().GetRef();
}

/// The back key presses the exit button (or "no" in the sign-out question), whichever is shown.
void PressShownExit(ErrorMessage& dialog)
{
    if (!dialog.errorDialogBox)
        return;
    const GameObject* exit = dialog.errorDialogBox->FindChild(ErrorMessage::EXIT_BUTTON_NAME);
    for (const GameObject* button : { exit, static_cast<const GameObject*>(dialog.noButton.Get()) })
        if (button && button->ActiveInHierarchy()) {
            auto* press = button->GetComponent<platform::Button>();
            assert(press && "the dialog's exit and no buttons must be built as buttons (kit::AddButton in BuildErrorDialog)");
            press->Click();
            return;
        }
}

} // namespace

void BuildErrorDialog()
{
    AddSharedManagers();
    // The page's colour is the one around the canvas on a taller phone, so no band shows there.
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);

    GameObject& box = kit::AddCard(canvas, { .name = "errorDialogBox", .size = { kBoxWidth, 760 } });
    // The message fills the room above the buttons the dialog's type shows, so that it does not
    // float high above a lone button row.
    const float messageBottom = ErrorMessage::errorType == ErrorMessage::ErrorType::FORGOT ? -10 : -170;
    const float messageTop = 340;
    kit::AddLabel(box, { .name = ErrorMessage::ERROR_TEXT_NAME,
                         .at = { 0, (messageTop + messageBottom) / 2 },
                         .size = { kInnerWidth, messageTop - messageBottom } });

    auto& dialog = canvas.AddComponent<ErrorMessage>();
    auto& nav = canvas.AddComponent<ButtonHandlers>();

    // The exit button's action is the dialog's to set (toScene).
    kit::AddButton(box, { .name = ErrorMessage::EXIT_BUTTON_NAME,
                          .text = "OK",
                          .key = "dialog_ok_button",
                          .at = { 0, -270 },
                          .size = { kInnerWidth, kTouchHeight } });
    AddExtraButtons(box, dialog, nav);
    dialog.errorDialogBox = box.GetRef();
    kit::BindBack(canvas, Call("Back", dialog, PressShownExit));
}

} // namespace velquin
