/*
 * Signs an adult in with a name and password, then loads the adult's user list and picks the next
 * screen by its length. ExecuteRequest runs in strict order: check the service root, post the
 * credentials, parse the answer, store it if wanted, fetch the list, and only then publish the
 * shared account state and change screens. Each early return before the sign-in is accepted opens
 * the dialog and leaves the typed name in a static, where the next form's Start finds it. The same
 * class also handles a token refused later, through a pending flag that is polled until a dialog
 * may open.
 */
#include "account/LoginRequest.h"

#include <arpa/inet.h>

#include "account/AddUsers.h"
#include "account/AuthenticationResponseModel.h"
#include "account/ChooseInitialScene.h"
#include "account/ErrorMessage.h"
#include "account/PersistentVariables.h"
#include "account/UserList.h"
#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"
#include "platform/net/Http.h"
#include "platform/store/Preferences.h"
#include "reporting/ReportResender.h"

namespace velquin {

bool LoginRequest::IsSomeoneLoggedIn = false;
bool LoginRequest::m_bLocalTraceFlag = false;

namespace {
// Set while a request to sign in again waits for a screen that allows the dialog.
bool s_bAskToSignInAgain = false;
// The user name of a sign-in that failed: the form comes back from the dialog with it.
std::string s_keptUserName;

platform::StaticReset s_reset([] {
    LoginRequest::IsSomeoneLoggedIn = false;
    LoginRequest::m_bLocalTraceFlag = false;
    s_bAskToSignInAgain = false;
    s_keptUserName.clear();
});

/// Screens a dialog must not cut into: a game under way, and the dialog itself.
bool ScreenAllowsDialog(const std::string& screen)
{
    return screen != Utils::KvGameScene && screen != Utils::ParentPairingScene && screen != Utils::ErrorDialogScene;
}

// The dialog reads its statics when it starts, so all three are set before the screen is loaded.
void OpenDialog(const std::string& text, ErrorMessage::ErrorType type, ErrorMessage::Scene target)
{
    ErrorMessage::SetMessage(text);
    ErrorMessage::errorType = type;
    ErrorMessage::goTo = target;
    platform::Screens::Load(Utils::ErrorDialogScene);
}

bool IsLoopbackHost(const std::string& host)
{
    in_addr v4 {};
    return host == "localhost" || host == "[::1]" ||
           (::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
}

// What happens once an adult is signed in and the service answered: stored reports go out
// again, now with the adult's token.
void AfterSignIn() { ReportResender::OnSignedIn(); }
} // namespace

void LoginRequest::AskToSignInAgain()
{
    Shared::AlwaysTrace("The Corvane service no longer accepts the sign-in of this adult: the adult is asked to sign "
                        "in again, and the adult's reports are kept until then.");
    // Only the token is deleted; the stored user record stays.
    platform::Preferences::Current().DeleteKey(ChooseInitialScene::TOKEN_KEY);
    IsSomeoneLoggedIn = false;
    s_bAskToSignInAgain = true;
    // Tries at once. If the current screen forbids the dialog, the flag stays set and
    // PersistentVariables::Update tries again each frame.
    AskToSignInAgainWhenAllowed();
}

void LoginRequest::AskToSignInAgainWhenAllowed()
{
    if (!s_bAskToSignInAgain || !ScreenAllowsDialog(platform::Screens::ActiveName()))
        return;
    // Cleared before the dialog opens, so that the call in the next frame does not open it again.
    s_bAskToSignInAgain = false;
    OpenDialog(LocalizationManager::Localized("signin_again_msg",
                                              "Your sign-in has expired. Please sign in again, so that your reports "
                                              "can be sent."),
               ErrorMessage::ErrorType::NORMAL, ErrorMessage::Scene::LOGIN);
}

std::string LoginRequest::GetErrorMessage(bool isNetworkError)
{
    return isNetworkError ? LocalizationManager::Localized("check_internet", "Please check your internet connection.")
                          : LocalizationManager::Localized("signin_error_msg", "Username or password was incorrect.");
}

bool LoginRequest::IsSignInRootAllowed(const std::string& root)
{
    // The comparison is case-sensitive, so a root written with HTTPS in capitals is refused.
    if (root.rfind("https://", 0) == 0)
        return true;
    if (root.rfind("http://", 0) != 0)
        return false;
    const std::string rest = root.substr(7);
    std::string host = rest.substr(0, rest.find('/'));
    // An IPv6 host contains colons itself, so it is cut after its closing bracket: [::1]:8080
    // becomes [::1]. Other hosts are cut at the first colon, as localhost:8080 becomes localhost.
    // If the closing bracket is absent, npos + 1 wraps to 0 and the host becomes empty, which is
    // not loopback.
    if (host.rfind('[', 0) == 0)
        host = host.substr(0, host.find(']') + 1);
    else
        host = host.substr(0, host.find(':'));
    const auto& facts = platform::App();
    // A host that is not loopback passes only in the editor or in a debug build.
    if (!IsLoopbackHost(host) && !facts.editor && !facts.debugBuild)
        return false;
    Shared::Warn("Signing in over plain HTTP to " + root + ": allowed only for a loopback or development service.");
    return true;
}

std::string LoginRequest::TextOf(const platform::ObjectRef& input)
{
    const auto* field = input ? input->GetComponent<platform::TextInput>() : nullptr;
    return field ? field->text : std::string {};
}

void LoginRequest::Start()
{
    if (auto* field = pass ? pass->GetComponent<platform::TextInput>() : nullptr)
        field->masked = true;
    // Back from a failed sign-in: the user name as typed, the password to type again.
    auto* name = user ? user->GetComponent<platform::TextInput>() : nullptr;
    if (name && !s_keptUserName.empty()) {
        name->SetText(s_keptUserName);
        platform::Engine::Get().SetFocus(pass.Get());
    }
    // Cleared even when unused, so a name is offered to one form at most.
    s_keptUserName.clear();
}

void LoginRequest::Update()
{
    // A missing input reads as empty text, which keeps the button disabled.
    if (auto* button = loginButton ? loginButton->GetComponent<platform::Button>() : nullptr)
        button->interactable = !TextOf(user).empty() && !TextOf(pass).empty();
}

void LoginRequest::LoginButtonHandler() { StartRoutine("ExecuteRequest", ExecuteRequest()); }

platform::Routine LoginRequest::ExecuteRequest()
{
    // Until the answer: the button shows that it works and takes no second tap.
    const platform::BusyButton busy(loginButton);
    // Kept before the first wait, so that each failure path below can simply return. It is cleared
    // once the answer has been accepted.
    s_keptUserName = TextOf(user);
    co_await platform::EndOfFrame();
    const std::string root = Shared::GetCorvaneServerRoot();
    if (!IsSignInRootAllowed(root)) {
        Shared::Warn("The service root " + root + " is not HTTPS; the password is not sent.");
        OpenDialog(LocalizationManager::Localized("signin_insecure_msg",
                                                  "This app signs in only over a secure connection."),
                   ErrorMessage::ErrorType::NORMAL, ErrorMessage::Scene::LOGIN);
        co_return;
    }
    platform::HttpFields credentials;
    credentials.emplace_back("username", TextOf(user));
    credentials.emplace_back("password", TextOf(pass));
    platform::HttpRequest signInRequest = platform::Http::Current().PostForm(root + SIGN_IN_PATH, credentials);
    // The routine's locals live on across its waits, so the list holding the password is emptied
    // as soon as the request is built.
    credentials.clear();
    const platform::HttpOutcome signIn = co_await signInRequest;
    PersistentVariables::ClearGems();
    if (signIn.Failed()) {
        // A failure that is not the network's uses the FORGOT type, which makes the dialog show
        // its forget button as well.
        OpenDialog(GetErrorMessage(signIn.networkError),
                   signIn.networkError ? ErrorMessage::ErrorType::NORMAL : ErrorMessage::ErrorType::FORGOT,
                   ErrorMessage::Scene::LOGIN);
        co_return;
    }
    std::string why;
    const auto answer = AuthenticationResponseModel::FromJson(signIn.text, &why);
    // Checked before anything is stored, so an unreadable answer changes neither the preferences
    // nor the signed-in flag.
    if (!answer) {
        Shared::Warn("The sign-in answer of the service is not a sign-in (" + Shared::Visible(why) + "); the adult is not signed in.");
        OpenDialog(LocalizationManager::Localized("signin_bad_answer_msg",
                                                  "The Corvane service gave an answer this app cannot read. Please "
                                                  "try again later."),
                   ErrorMessage::ErrorType::NORMAL, ErrorMessage::Scene::LOGIN);
        co_return;
    }
    auto& prefs = platform::Preferences::Current();
    const auto* remember = rememberMeToggle ? rememberMeToggle->GetComponent<platform::Toggle>() : nullptr;
    // A missing toggle counts as off. The token goes through the protected store, while the user
    // record is kept as an ordinary string.
    if (remember && remember->isOn) {
        prefs.SetProtectedString(ChooseInitialScene::TOKEN_KEY, answer->token);
        prefs.SetString(ChooseInitialScene::USER_AS_JSON_KEY, answer->user.ToJson());
    }
    IsSomeoneLoggedIn = true;
    s_keptUserName.clear();

    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "LR.ExecuteRequest: GET " + root + USER_LIST_PATH + TOKEN_PLACEHOLDER);
    // The token sits in the query string, where a raw & would end the parameter early; hence the
    // encoding.
    platform::HttpRequest usersRequest =
        platform::Http::Current().Get(root + USER_LIST_PATH + platform::PercentEncode(answer->token));
    const platform::HttpOutcome users = co_await usersRequest;
    if (users.Failed()) {
        Shared::AlwaysTrace("The user list of the signed-in adult did not arrive: " + Shared::Visible(users.error));
        co_return;
    }
    std::string listError;
    // The service sends a bare array, while the parser is given an object, so the text is wrapped:
    // [] becomes {"users":[]}. An empty body gives {"users":}, which is not valid JSON.
    auto list = UserList::FromJson("{\"users\":" + users.text + "}", &listError);
    if (!list) {
        Shared::Warn("The user list of the signed-in adult is not a list of users (" + Shared::Visible(listError) +
                     "); the adult stays on the sign-in screen.");
        co_return;
    }
    AddUsers::userList = std::move(*list);
    // The account state is set before the screen change and before AfterSignIn, since both the
    // next screen and the resent reports depend on it.
    SignedInAdult::SignIn(answer->token, answer->user.id);
    PersistentVariables::adult = answer->user;
    // Counted from the stored list, because the local one has been moved from.
    const int numUsers = static_cast<int>(AddUsers::userList.users.size());
    prefs.SetInt(ChooseInitialScene::NUM_USERS_KEY, numUsers);
    if (numUsers == 0) {
        PersistentVariables::mode = "user";
        PersistentVariables::current_user = answer->user;
        platform::Screens::Load(ChooseInitialScene::IntroScene());
    } else {
        // No current_user is set here, as the player is still to be chosen; the adult's record is
        // in PersistentVariables::adult.
        PersistentVariables::mode = "multi";
        platform::Screens::Load(Utils::MultiUserScene);
    }
    AfterSignIn();
}

} // namespace velquin
