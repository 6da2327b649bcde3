#include "account/SendFeedbackToCorvane.h"

#include "foundation/Shared.h"
#include "localization/LocalizationManager.h"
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
} // namespace

bool SendFeedbackToCorvane::IsAddressPlausible(const std::string& address)
{
    return address.find('@') != std::string::npos && address.find('.') != std::string::npos;
}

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
    if (!IsAddressPlausible(address)) {
        PromptUserToFixEmail();
        return;
    }
    RespondToSubmit();
    const platform::Ref<SendFeedbackToCorvane> self = GetRef<SendFeedbackToCorvane>();
    auto routine = Reporting::SendFeedbackReport(address, subject, message, [self](bool bSent) {
        if (auto* form = self.Get())
            form->ClearAndCloseForm(bSent);
    });
    if (routine.Valid())
        StartRoutine(std::move(routine));
    else
        ClearAndCloseForm(false);
}

void SendFeedbackToCorvane::PromptUserToFixEmail() { SetShown(FixEmailDialog, true); }

void SendFeedbackToCorvane::RespondToSubmit()
{
    if (auto* button = SubmitButton ? SubmitButton->GetComponent<platform::Button>() : nullptr) {
        button->interactable = false;
        button->busy = true; // a spinner beside "Sending..."
    }
    SetLabel(ButtonText, LocalizationManager::Localized("feedback_sending_text", SENDING_TEXT));
}

void SendFeedbackToCorvane::ClearAndCloseForm(bool bSent)
{
    SetShown(ConfirmationDialog, true);
    for (const auto* input : { &EmailTextGo, &SubjectTextGo, &MessageTextGo })
        if (auto* field = *input ? (*input)->GetComponent<platform::TextInput>() : nullptr)
            field->SetText("");
    if (auto* button = SubmitButton ? SubmitButton->GetComponent<platform::Button>() : nullptr) {
        button->interactable = true;
        button->busy = false;
    }
    SetLabel(ButtonText, LocalizationManager::Localized("feedback_submit_button", SUBMIT_TEXT));
    Shared::AlwaysTrace(std::string("QUESTION REPORT SENT? ") + (bSent ? "True" : "False"));
}

} // namespace velquin
