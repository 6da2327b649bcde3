// The sign-in form of the start screen: it posts the user name and password to the Corvane
// service, keeps the token (sealed) and the adult's record when remember-me is on, fetches the
// children the adult supervises and moves on to the app chooser (no children) or the child
// picker. Failures open the message dialog.
//
// Safety: the password and the token are never logged or traced; the password field is masked;
// the token in the user-list address is percent-encoded. A sign-in goes over HTTPS, or over
// plain HTTP only to a loopback or development service root, with a warning.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace velquin {

class LoginRequest : public platform::Component {
public:
    static constexpr const char* SIGN_IN_PATH = "api/auth/token";
    static constexpr const char* USER_LIST_PATH = "api/supervisor/user?auth_token=";

    /// Set by a successful sign-in and by start-up routing; cleared at sign-out.
    static bool IsSomeoneLoggedIn;
    /// Switch of this class's optional traces (off). The user-list address is traced with
    /// TOKEN_PLACEHOLDER in place of the token.
    static bool m_bLocalTraceFlag;
    static constexpr const char* TOKEN_PLACEHOLDER = "<token>";

    platform::ObjectRef user;             ///< text input: user name
    platform::ObjectRef pass;             ///< text input: password (masked)
    platform::ObjectRef loginButton;      ///< enabled only while both are filled
    platform::ObjectRef rememberMeToggle; ///< on: the sign-in outlives the app

    /// The sign-in failure text: the network one or the wrong-password one.
    static std::string GetErrorMessage(bool isNetworkError);
    /// True when `root` may carry a password: HTTPS, or plain HTTP to loopback or the
    /// development root (warned).
    static bool IsSignInRootAllowed(const std::string& root);

    /// The service refused the adult's token (it expired): the remembered sign-in is forgotten
    /// and the message dialog asks the adult to sign in again, at once or, during a game, once
    /// the game's screens are left. The adult's reports are kept and go after the sign-in.
    static void AskToSignInAgain();
    /// Opens the dialog that AskToSignInAgain held back, when the screen shown allows it.
    static void AskToSignInAgainWhenAllowed();

    /// The sign-in button's action: starts ExecuteRequest.
    void LoginButtonHandler();
    /// The sign-in routine; the button is busy until it ends.
    platform::Routine ExecuteRequest();

    /// Masks the password field; back from a failed sign-in, puts the user name back and the
    /// focus in the password field.
    void Start() override;
    /// Enables the button only with both fields filled.
    void Update() override;

private:
    static std::string TextOf(const platform::ObjectRef& input);
};

} // namespace velquin
