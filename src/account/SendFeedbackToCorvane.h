// The feedback form's submit button: checks the reply address roughly (an "@" and a "."
// anywhere), sends the address, subject and message as a Feedback report (stored for resend when
// the network fails) and, once the report is safe, empties the form and shows the confirmation.
// A report neither sent nor stored (or one the builder refuses) is not thanked for: the notice
// says it was not sent and the form keeps the text. Any text may be typed: the report store
// encodes a value that holds its delimiter.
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
    static constexpr const char* THANKS_TITLE = "Thank you!";
    static constexpr const char* THANKS_TEXT = "Your message is on its way to the Corvane team.";
    static constexpr const char* NOT_SENT_TITLE = "Not sent";
    static constexpr const char* NOT_SENT_TEXT = "Your message could not be sent or kept for later. It is still in "
                                                 "the form: please try again.";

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
