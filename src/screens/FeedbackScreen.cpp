// "Feedback": a message to the maker: reply address, subject and message, the submit button,
// and the two panels the form shows: the confirmation, and the request to fix the address.
#include "account/ButtonHandlers.h"
#include "account/SendFeedbackToCorvane.h"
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
// A notice over the whole form: a dimmed page (which keeps touches from the form) and a card
// with a title, a line and a button that closes it.
GameObject& AddNotice(GameObject& canvas, const std::string& name, const std::string& titleKey,
                      const std::string& title, const std::string& textKey, const std::string& text,
                      const std::string& closeKey, const std::string& close)
{
    GameObject& page = Theme::Place(canvas, name, { 0, 0 }, { 1080, 1920 });
    page.AddComponent<platform::Panel>(platform::Color { 0.08f, 0.12f, 0.14f, 0.55f });
    GameObject& panel = Theme::Card(page, "Card", { 0, 0 }, { 900, 640 });
    Localize(Theme::AddLabel(panel, "Title", title, { 0, 210 }, { 800, 120 }, Theme::HeadingSize, Theme::Text,
                             TextAlign::Center, true),
             titleKey);
    Localize(Theme::AddLabel(panel, "Text", text, { 0, 40 }, { 800, 200 }, Theme::BodySize, Theme::TextMuted,
                             TextAlign::Center),
             textKey);
    const platform::ObjectRef self = page.GetRef();
    Bind(Localize(Theme::PrimaryButton(panel, "Close", close, { 0, -210 }, { 800, kTouchHeight }), closeKey), "Close",
         [self] {
             if (self)
                 self->SetActive(false);
         });
    page.SetActive(false);
    return page;
}
} // namespace

void BuildFeedback()
{
    AddSharedManagers();
    GameObject& canvas = platform::Engine::Get().CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    canvas.AddComponent<platform::Panel>(Theme::Background);

    GameObject& top = Theme::Place(canvas, "FeedbackScreenTop", { 0, 760 }, { 1080, 400 });
    auto& handlers = canvas.AddComponent<ButtonHandlers>();
    const platform::Ref<ButtonHandlers> nav = handlers.GetRef<ButtonHandlers>();
    // Outlined and at the margin, as the chooser's own way back: a bare word did not read as a button.
    platform::Button& back = Localize(Theme::SecondaryButton(top, "toBack", "Back", { -540 + Theme::Margin + 120, 80 },
                                                             { 240, kTouchHeight }),
                                      "feedback_back_button");
    back.Object().FindChild("Text")->GetComponent<platform::Label>()->fontSize = Theme::CaptionSize + 4;
    Bind(back, "toBack", Call(nav, &ButtonHandlers::toBack));
    platform::Engine::Get().SetBackAction(canvas, Call(nav, &ButtonHandlers::toBack));
    Localize(Theme::AddLabel(top, "Title", "Send us feedback", { 0, -80 }, { 960, 130 }, Theme::TitleSize, Theme::Text,
                             TextAlign::Left, true),
             "feedback_title_text");

    GameObject& ui = Theme::Card(canvas, "FeedbackUI", { 0, -120 }, { 960, 1280 });
    platform::TextInput& email =
        AddTextField(ui, "EmailTextGo", "feedback_email_label", "Your e-mail address", "", 460, 880);
    email.maxLength = 254;
    platform::TextInput& subject = AddTextField(ui, "SubjectTextGo", "feedback_subject_label", "Subject", "", 210, 880);
    subject.maxLength = 120;
    platform::TextInput& message =
        AddTextField(ui, "MessageTextGo", "feedback_message_label", "Message", "", -40, 880);
    message.maxLength = 2000;

    GameObject& submitObject = Theme::Place(ui, "SubmitButton", { 0, -460 }, { 880, kTouchHeight });
    submitObject.AddComponent<platform::Panel>(Theme::Primary, Theme::ButtonRadius);
    auto& submit = submitObject.AddComponent<platform::Button>();
    Theme::AddLabel(submitObject, "Text", SendFeedbackToCorvane::SUBMIT_TEXT, {}, { 832, kTouchHeight },
                    Theme::ButtonSize, Theme::OnPrimary, TextAlign::Center, true);
    Localize(submit, "feedback_submit_button");
    auto& form = submitObject.AddComponent<SendFeedbackToCorvane>();
    const platform::Ref<SendFeedbackToCorvane> self = form.GetRef<SendFeedbackToCorvane>();
    Bind(submit, "PressSubmit", [self] {
        if (auto* s = self.Get())
            s->PressSubmit();
    });

    GameObject& confirmation = AddNotice(canvas, "ConfirmationDialog", "feedback_thanks_title", "Thank you!",
                                         "feedback_thanks_text", "Your message is on its way to the Corvane team.",
                                         "feedback_close_button", "Close");
    GameObject& fix = AddNotice(canvas, "FixEmailDialog", "feedback_fix_email_title", "Check your e-mail address",
                                "feedback_fix_email_text",
                                "We need an address with an \"@\" and a \".\" to answer you, like name@example.org.",
                                "feedback_close_button", "Close");

    form.EmailTextGo = email.Object().GetRef();
    form.SubjectTextGo = subject.Object().GetRef();
    form.MessageTextGo = message.Object().GetRef();
    form.ConfirmationDialog = confirmation.GetRef();
    form.FixEmailDialog = fix.GetRef();
}

} // namespace velquin
