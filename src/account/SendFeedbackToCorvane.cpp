/*
 * Runs the submit side of the feedback form. Start finds the button and its label; PressSubmit
 * reads the three inputs and either shows the address dialog or locks the button and starts the
 * report routine. ClearAndCloseForm ends both outcomes by filling the notice and unlocking the
 * button, so a started send has to end in that call. The object references may be empty, and the
 * code then skips that part of the work.
 */
#include "account/SendFeedbackToCorvane.h"

#include "foundation/Shared.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Widgets.h"
#include "reporting/Reporting.h"

namespace velquin {

namespace {
void SetShown(const platform::ObjectRef& object, bool shown)
{
    if (object)
        object->SetActive(shown);
}

void SetLabel(const platform::ObjectRef& object, const std::string& text)
{
    if (auto* label = object ? object->GetComponent<platform::Label>() : nullptr)
        label->SetText(text);
}

/// Gives the notice's label `name` (inside its card) the text of `key`, now and whenever the
/// notice is shown again.
void SetNoticeText(const platform::ObjectRef& notice, const char* name, const char* key, const char* text)
{
    platform::GameObject* card = notice ? notice->FindChild("Card") : nullptr;
    platform::GameObject* line = card ? card->FindChild(name) : nullptr;
    if (!line)
        return;
    if (auto* label = line->GetComponent<platform::Label>())
        label->SetText(LocalizationManager::Localized(key, text));
    // The same two labels serve both outcomes, so the key has to follow the text. With an earlier
    // outcome's key left in place, a later showing could bring back the wrong message.
    if (auto* localized = line->GetComponent<LocalizedText>())
        localized->key = key;
}
} // namespace

// Position is not checked: "a.b@c" passes, while "name@host" fails for want of a dot.
bool SendFeedbackToCorvane::IsAddressPlausible(const std::string& address)
{
    return address.find('@') != std::string::npos && address.find('.') != std::string::npos;
}

// Gives empty text when the object or its input is missing. An absent address field therefore
// fails the address check and leads to the dialog.
std::string SendFeedbackToCorvane::TextOf(const platform::ObjectRef& input)
{
    const auto* field = input ? input->GetComponent<platform::TextInput>() : nullptr;
    return field ? field->text : std::string {};
}

void SendFeedbackToCorvane::Start()
{
    // The desktop has no on-screen keyboard with a text line of its own to hide.
    SubmitButton = Object().GetRef();
    if (auto* label = Object().GetComponentInChildren<platform::Label>())
        ButtonText = label->Object().GetRef();
}

void SendFeedbackToCorvane::PressSubmit()
{
    const std::string address = TextOf(EmailTextGo);
    const std::string subject = TextOf(SubjectTextGo);
    const std::string message = TextOf(MessageTextGo);
    // Returning before RespondToSubmit leaves the button usable and the typed texts in place.
    if (!IsAddressPlausible(address)) {
        PromptUserToFixEmail();
        return;
    }
    RespondToSubmit();
    // The callback may run after the form is gone, so it asks the reference for the form and does
    // nothing when the answer is null.
    const platform::Ref<SendFeedbackToCorvane> self = GetRef<SendFeedbackToCorvane>();
    auto routine = Reporting::SendFeedbackReport(address, subject, message, [self](bool bSent) {
        if (auto* form = self.Get())
            form->ClearAndCloseForm(bSent);
    });
    // Without a routine to run, the form is closed here as not sent; otherwise the button would
    // stay disabled with its spinner.
    if (routine.Valid())
        StartRoutine(std::move(routine));
    else
        ClearAndCloseForm(false);
}

void SendFeedbackToCorvane::PromptUserToFixEmail() { SetShown(FixEmailDialog, true); }

void SendFeedbackToCorvane::RespondToSubmit()
{
    if (auto* button = SubmitButton ? SubmitButton->GetComponent<platform::Button>() : nullptr) {
        // PressSubmit keeps no busy flag of its own, so the disabled button is what holds back a
        // second report during a send.
        button->interactable = false;
        button->busy = true; // a spinner beside "Sending..."
    }
    SetLabel(ButtonText, LocalizationManager::Localized("feedback_sending_text", SENDING_TEXT));
}

void SendFeedbackToCorvane::ClearAndCloseForm(bool bSent)
{
    // A message neither sent nor kept for later must not be thanked for: the form says so and
    // keeps the text, so the adult can send it again.
    if (bSent) {
        SetNoticeText(ConfirmationDialog, "Title", "feedback_thanks_title", THANKS_TITLE);
        SetNoticeText(ConfirmationDialog, "Text", "feedback_thanks_text", THANKS_TEXT);
    } else {
        SetNoticeText(ConfirmationDialog, "Title", "feedback_not_sent_title", NOT_SENT_TITLE);
        SetNoticeText(ConfirmationDialog, "Text", "feedback_not_sent_text", NOT_SENT_TEXT);
    }
    SetShown(ConfirmationDialog, true);
    if (bSent)
        for (const auto* input : { &EmailTextGo, &SubjectTextGo, &MessageTextGo })
            if (auto* field = *input ? (*input)->GetComponent<platform::TextInput>() : nullptr)
                field->SetText("");
    // Undoes RespondToSubmit after success and failure alike, so that another message, or the kept
    // one, can be submitted.
    if (auto* button = SubmitButton ? SubmitButton->GetComponent<platform::Button>() : nullptr) {
        button->interactable = true;
        button->busy = false;
    }
    SetLabel(ButtonText, LocalizationManager::Localized("feedback_submit_button", SUBMIT_TEXT));
    Shared::AlwaysTrace(std::string("QUESTION REPORT SENT? ") + (bSent ? "True" : "False"));
}

} // namespace velquin
