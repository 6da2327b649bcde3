/*
 * Sends a password-reset request for the name typed into a form and reports the outcome on the
 * dialog screen. Update keeps the send button usable only while there is text, and the button
 * starts a routine that posts the name and waits for the answer. Success and failure both end in
 * the dialog; they differ in its text and in where its exit leads, back to this form or to the
 * login screen.
 */
#include "account/ForgotRequest.h"

#include "account/ErrorMessage.h"
#include "account/PersistentVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/net/Http.h"

namespace velquin {

std::string ForgotRequest::GetErrorMessage(bool isNetworkError)
{
    return isNetworkError ? LocalizationManager::Localized("check_internet", "Please check your internet connection.")
                          : LocalizationManager::Localized("forgot_passowrd_error_msg",
                                                           "Please enter a valid e-mail address or username.");
}

void ForgotRequest::Update()
{
    const auto* input = sendEmail ? sendEmail->GetComponent<platform::TextInput>() : nullptr;
    if (auto* button = sendEmailButton ? sendEmailButton->GetComponent<platform::Button>() : nullptr)
        button->interactable = input && !input->text.empty();
}

void ForgotRequest::SendButton() { StartRoutine("SendRequest", SendRequest()); }

platform::Routine ForgotRequest::SendRequest()
{
    // Until the answer: the button shows that it works and takes no second tap.
    const platform::BusyButton busy(sendEmailButton);
    co_await platform::EndOfFrame();
    auto* input = sendEmail ? sendEmail->GetComponent<platform::TextInput>() : nullptr;
    const std::string name = input ? input->text : std::string {};
    platform::HttpFields fields;
    fields.emplace_back("username", name);
    // The path has no leading slash, so the server root has to end with one.
    platform::HttpRequest request = platform::Http::Current().PostForm(Shared::GetCorvaneServerRoot() + FORGOT_PATH, fields);
    const platform::HttpOutcome outcome = co_await request;
    PersistentVariables::ClearGems();
    if (outcome.Failed()) {
        // The input is looked up afresh, because the wait lies between this use and the pointer
        // taken before it.
        if (auto* field = sendEmail ? sendEmail->GetComponent<platform::TextInput>() : nullptr)
            field->SetText("");
        ErrorMessage::SetMessage(GetErrorMessage(outcome.networkError));
        ErrorMessage::goTo = ErrorMessage::Scene::FORGOT;
    } else {
        ErrorMessage::SetMessage(LocalizationManager::Localized(
            "forgot_password_success_msg", "An e-mail has been sent to you with further instructions."));
        ErrorMessage::goTo = ErrorMessage::Scene::LOGIN;
    }
    // The dialog's type outlasts each use: a failed sign-in may have left it at FORGOT, which
    // would show the extra button here too. It is set before the load because the dialog reads it
    // in Start.
    ErrorMessage::errorType = ErrorMessage::ErrorType::NORMAL;
    platform::Screens::Load(Utils::ErrorDialogScene);
}

} // namespace velquin
