// The feedback form's submit button: checks the reply address roughly (an "@" and a "."
// anywhere), sends the address, subject and message as a Feedback report (stored for resend when
// the network fails) and, once the report is safe, empties the form and shows the confirmation.
// A report the builder refuses (a field holding the report delimiter) closes the form at once
// as unsent, so the form never stays in its sending state.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace velquin {

class SendFeedbackToCorvane : public platform::Component {
public:
    static constexpr const char* SUBMIT_TEXT = "Submit";
    static constexpr const char* SENDING_TEXT = "Sending...";

    platform::ObjectRef EmailTextGo;
    platform::ObjectRef SubjectTextGo;
    platform::ObjectRef MessageTextGo;
    platform::ObjectRef ConfirmationDialog;
    platform::ObjectRef FixEmailDialog;
    platform::ObjectRef SubmitButton; ///< the button on this component's object (found at start)
    platform::ObjectRef ButtonText;   ///< its label (found at start)

    /// True when `address` holds an "@" and a ".", in any order.
    static bool IsAddressPlausible(const std::string& address);

    void PressSubmit();
    void PromptUserToFixEmail();
    void RespondToSubmit();
    void ClearAndCloseForm(bool bSent);

    void Start() override;

private:
    static std::string TextOf(const platform::ObjectRef& input);
};

} // namespace velquin
