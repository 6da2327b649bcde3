// The password-reset form ("ForgotPassword"): it asks the Corvane service to send reset
// instructions for an e-mail address or user name and tells the adult the outcome through the
// message dialog.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace velquin {

class ForgotRequest : public platform::Component {
public:
    static constexpr const char* FORGOT_PATH = "api/auth/forgot";

    platform::ObjectRef sendEmail;       ///< text input: e-mail address or user name
    platform::ObjectRef sendEmailButton; ///< enabled only while the input is filled

    /// The reset failure text: the network one or the invalid-address one.
    static std::string GetErrorMessage(bool isNetworkError);

    /// The send button's action: starts SendRequest.
    void SendButton();
    /// The reset routine.
    platform::Routine SendRequest();

    void Update() override;
};

} // namespace velquin
