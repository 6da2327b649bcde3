// "Feedback": a message to the maker: reply address, subject and message, the submit button,
// and the two panels the form shows: the confirmation, and the request to fix the address.
#include "account/ButtonHandlers.h"
#include "account/PersistentVariables.h"
#include "account/SendFeedbackToCorvane.h"
#include "foundation/ObjectNames.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using kit::Call;
using platform::GameObject;
using platform::TextAlign;

namespace {

struct NoticeDef {
    std::string name {};
    std::string title {};
    std::string titleKey {};
    std::string text {};
    std::string textKey {};
};

// A notice over the whole form: a dimmed page (which keeps touches from the form) and a card
// with a title, a line and a button that closes it.
GameObject& AddNotice(GameObject& canvas, const NoticeDef& def)
{
    GameObject& page = kit::AddPanel(
        canvas, { .name = def.name, .size = kit::kCanvas, .colour = platform::Color { 0.08f, 0.12f, 0.14f, 0.55f }, .anchor = kit::Anchor::Fill });
    GameObject& panel = kit::AddCard(page, { .name = "Card", .size = { 900, 640 } });
    kit::AddLabel(panel, { .name = "Title",
                           .text = def.title,
                           .key = def.titleKey,
                           .at = { 0, 210 },
                           .size = { 800, 120 },
                           .fontSize = Theme::HeadingSize,
                           .weight = kit::Weight::Bold });
    kit::AddLabel(panel, { .name = "Text",
                           .text = def.text,
                           .key = def.textKey,
                           .at = { 0, 40 },
                           .size = { 800, 200 },
                           .colour = Theme::TextMuted });
    kit::AddButton(panel, { .name = "Close",
                            .text = "Close",
                            .key = "feedback_close_button",
                            .at = { 0, -210 },
                            .size = { 800, kTouchHeight },
                            .onClick = { Call("Close", page.GetRef(), [](GameObject& shown) { shown.SetActive(false); }) } });
    page.SetActive(false);
    return page;
}

void AddTop(GameObject& canvas, ButtonHandlers& nav)
{
    GameObject& top = kit::Place(canvas, { "FeedbackScreenTop", { 0, 760 }, { 1080, 400 }, kit::Anchor::Top });
    // Outlined and at the margin, as the chooser's own way back: a bare word did not read as a button.
    kit::AddButton(top, { .name = "toBack",
                          .text = "Back",
                          .key = "feedback_back_button",
                          .at = { -540 + Theme::Margin + 120, 80 },
                          .size = { 240, kTouchHeight },
                          .style = kit::ButtonStyle::Outlined,
                          .fontSize = Theme::CaptionSize + 4,
                          .onClick = { Call("toBack", nav, &ButtonHandlers::toBack) } });
    kit::BindBack(canvas, Call("toBack", nav, &ButtonHandlers::toBack));
    kit::AddLabel(top, { .name = "Title",
                         .text = "Send us feedback",
                         .key = "feedback_title_text",
                         .at = { 0, -80 },
                         .size = { 960, 130 },
                         .fontSize = Theme::TitleSize,
                         .align = TextAlign::Left,
                         .weight = kit::Weight::Bold });
}

/// The form's fields and its submit button, which carries the form's controller.
SendFeedbackToCorvane& AddForm(GameObject& canvas)
{
    GameObject& ui = kit::AddCard(canvas, { .name = "FeedbackUI", .at = { 0, -120 }, .size = { 960, 1280 } });
    platform::TextInput& email = AddTextField(ui, { .name = "EmailTextGo",
                                                    .caption = "Your e-mail address",
                                                    .key = "feedback_email_label",
                                                    .y = 460,
                                                    .maxLength = 254 });
    platform::TextInput& subject = AddTextField(
        ui, { .name = "SubjectTextGo", .caption = "Subject", .key = "feedback_subject_label", .y = 210, .maxLength = 120 });
    platform::TextInput& message = AddTextField(
        ui, { .name = "MessageTextGo", .caption = "Message", .key = "feedback_message_label", .y = -40, .maxLength = 2000 });
    // A message of several lines: Return breaks the line; the area grows to four lines, then scrolls.
    message.multiLine = true;
    message.maxLines = 4;
    // The answer goes to the signed-in adult unless the adult types another address.
    if (PersistentVariables::adult)
        email.SetText(PersistentVariables::adult->email);

    platform::Button& submit = kit::AddButton(ui, { .name = "SubmitButton",
                                                    .text = SendFeedbackToCorvane::SUBMIT_TEXT,
                                                    .key = "feedback_submit_button",
                                                    .at = { 0, -460 },
                                                    .size = { 880, kTouchHeight } });
    email.submitButton = subject.submitButton = submit.Object().GetRef(); // Return submits
    auto& form = submit.Object().AddComponent<SendFeedbackToCorvane>();
    kit::Bind(submit, { Call("PressSubmit", form, &SendFeedbackToCorvane::PressSubmit) });
    form.EmailTextGo = email.Object().GetRef();
    form.SubjectTextGo = subject.Object().GetRef();
    form.MessageTextGo = message.Object().GetRef();
    return form;
}

} // namespace

void BuildFeedback()
{
    AddSharedManagers();
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    AddTop(canvas, nav);
    SendFeedbackToCorvane& form = AddForm(canvas);
    form.ConfirmationDialog = AddNotice(canvas, { .name = "ConfirmationDialog",
                                                  .title = "Thank you!",
                                                  .titleKey = "feedback_thanks_title",
                                                  .text = "Your message is on its way to the Corvane team.",
                                                  .textKey = "feedback_thanks_text" })
                                  .GetRef();
    form.FixEmailDialog =
        AddNotice(canvas, { .name = "FixEmailDialog",
                            .title = "Check your e-mail address",
                            .titleKey = "feedback_fix_email_title",
                            .text = "We need an address with an \"@\" and a \".\" to answer you, like name@example.org.",
                            .textKey = "feedback_fix_email_text" })
            .GetRef();
}

} // namespace velquin
