// "ForgotPassword": what to type, the address or user name, the send button and the way back to
// the sign-in form.
#include "account/ButtonHandlers.h"
#include "account/ForgotRequest.h"
#include "foundation/ObjectNames.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/LockMark.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using kit::Call;
using kit::Weight;
using platform::GameObject;
using platform::TextAlign;

namespace {

// Fills the card with the instructions, the field and the send button, then hands the field and
// button to the request. The request must already exist, because the button's click is bound to it
// while the button is built.
void AddForm(GameObject& canvas, ForgotRequest& request)
{
    // Centred at 160 and 760 high, the card spans -220 to 540 on the design canvas. Growing it
    // downwards brings it towards the button centred at -360, which is placed on the canvas and
    // does not move with it.
    GameObject& form = kit::AddCard(canvas, { .name = "ForgotForm", .at = { 0, 160 }, .size = { 960, 760 } });
    kit::AddLabel(form, { .name = "Instructions",
                          .text = "Type the e-mail address or user name of your Corvane account. We will send you "
                                  "what to do next.",
                          .key = "forgot_instructions_text",
                          .at = { 0, 250 },
                          .size = { 860, 170 },
                          .colour = Theme::TextMuted,
                          .align = TextAlign::Left });
    // The width replaces the default 880 so that the field lines up with the 860 wide instructions
    // and send button, leaving 50 on either side of the 960 wide card.
    platform::TextInput& email = AddTextField(form, { .name = "sendEmail",
                                                      .caption = "E-mail or user name",
                                                      .key = "forgot_email_label",
                                                      .y = 10,
                                                      .width = 860,
                                                      .maxLength = 254 });
    platform::Button& send = kit::AddButton(form, { .name = "sendEmailButton",
                                                    .text = "Send",
                                                    .key = "forgot_send_button",
                                                    .at = { 0, -230 },
                                                    .size = { 860, kTouchHeight },
                                                    .onClick = { Call("SendButton", request, &ForgotRequest::SendButton) } });
    send.interactable = false; // until the field is filled
    // The button reaches 430 to either side of its centre, so the mark's centre sits 72 in from
    // its left edge; a change of the button's width needs a new offset.
    kit::AddLockMark(send, { -358, 0 }, 56);
    email.submitButton = send.Object().GetRef(); // Return sends, as the button would
    // The request works on these two objects through references set here, so a rebuilt or replaced
    // field or button has to be assigned again.
    request.sendEmail = email.Object().GetRef();
    request.sendEmailButton = send.Object().GetRef();
}

} // namespace

void BuildForgotPassword()
{
    AddSharedManagers();
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);
    AddBrandHeader(canvas);
    // At 660 and 150 high the title covers 585 to 735, which leaves 45 above the card's top edge
    // at 540.
    kit::AddLabel(canvas, { .name = "Title",
                            .text = "Reset your password",
                            .key = "forgot_title_text",
                            .at = { 0, 660 },
                            .size = { 960, 150 },
                            .fontSize = Theme::TitleSize,
                            .align = TextAlign::Left,
                            .weight = Weight::Bold,
                            .anchor = kit::Anchor::Top });
    // Both components come before the widgets, whose click actions take them as targets.
    auto& request = canvas.AddComponent<ForgotRequest>();
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    AddForm(canvas, request);
    // Runs the same handler as the back key below, so both ways out lead to the same place; change
    // them together.
    kit::AddButton(canvas, { .name = "toLogin",
                             .text = "Back to sign in",
                             .key = "forgot_back_button",
                             .at = { 0, -360 },
                             .size = { 880, kTouchHeight },
                             .style = kit::ButtonStyle::Outlined,
                             .onClick = { Call("toLogin", nav, &ButtonHandlers::toLogin) } });
    // The phone's back key: back to the sign-in form.
    kit::BindBack(canvas, Call("toLogin", nav, &ButtonHandlers::toLogin));
}

} // namespace velquin
