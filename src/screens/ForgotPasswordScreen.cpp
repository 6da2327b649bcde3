// "ForgotPassword": what to type, the address or user name, the send button and the way back to
// the sign-in form.
#include "account/ButtonHandlers.h"
#include "account/ForgotRequest.h"
#include "platform/engine/Engine.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using platform::GameObject;
using platform::TextAlign;

void BuildForgotPassword()
{
    AddSharedManagers();
    GameObject& canvas = platform::Engine::Get().CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    canvas.AddComponent<platform::Panel>(Theme::Background);
    AddBrandHeader(canvas);

    Localize(Theme::AddLabel(canvas, "Title", "Reset your password", { 0, 660 }, { 960, 150 }, Theme::TitleSize,
                             Theme::Text, TextAlign::Left, true),
             "forgot_title_text");
    GameObject& form = Theme::Card(canvas, "ForgotForm", { 0, 160 }, { 960, 760 });
    Localize(Theme::AddLabel(form, "Instructions",
                             "Type the e-mail address or user name of your Corvane account. We will send you what to "
                             "do next.",
                             { 0, 250 }, { 860, 170 }, Theme::BodySize, Theme::TextMuted, TextAlign::Left),
             "forgot_instructions_text");
    platform::TextInput& email = AddTextField(form, "sendEmail", "forgot_email_label", "E-mail or user name", "", 10, 860);
    email.maxLength = 254;

    auto& request = canvas.AddComponent<ForgotRequest>();
    auto& handlers = canvas.AddComponent<ButtonHandlers>();
    const platform::Ref<ForgotRequest> self = request.GetRef<ForgotRequest>();
    const platform::Ref<ButtonHandlers> nav = handlers.GetRef<ButtonHandlers>();
    platform::Button& send = Bind(Localize(Theme::PrimaryButton(form, "sendEmailButton", "Send", { 0, -230 },
                                                                { 860, kTouchHeight }),
                                           "forgot_send_button"),
                                  "SendButton", [self] {
                                      if (auto* s = self.Get())
                                          s->SendButton();
                                  });
    Bind(Localize(Theme::SecondaryButton(canvas, "toLogin", "Back to sign in", { 0, -360 }, { 880, kTouchHeight }),
                  "forgot_back_button"),
         "toLogin", Call(nav, &ButtonHandlers::toLogin));

    // The phone's back key: back to the sign-in form.
    platform::Engine::Get().SetBackAction(canvas, Call(nav, &ButtonHandlers::toLogin));
    send.interactable = false; // until the field is filled
    request.sendEmail = email.Object().GetRef();
    request.sendEmailButton = send.Object().GetRef();
}

} // namespace velquin
