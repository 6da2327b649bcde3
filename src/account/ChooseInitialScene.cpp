/*
 * Decides once per run which screen the app starts with, from what the preferences hold. Awake
 * calls Route, which reads the protected token, reports trouble with its key, and then restores
 * either a single user or a list of children. A restored sign-in fills PersistentVariables,
 * SignedInAdult and, for several children, AddUsers::userList, and is marked in LoginRequest at
 * the end. A stored record that cannot be read leaves the current screen in place.
 */
#include "account/ChooseInitialScene.h"

#include "account/AddUsers.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "account/UserList.h"
#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/store/Preferences.h"

namespace velquin {

namespace {
// Shared by all instances, so a screen that is loaded again does not send the user through
// start-up routing a second time.
bool s_bRouted = false;
platform::StaticReset s_reset([] { s_bRouted = false; });
} // namespace

std::string ChooseInitialScene::IntroScene() { return IsV3Active ? Utils::CorvaneIntroScene : Utils::V2CorvaneIntroScene; }

std::string ChooseInitialScene::LoginScreen() { return IsV3Active ? Utils::LoginScene : Utils::V2LoginScene; }

bool ChooseInitialScene::HasRouted() { return s_bRouted; }

// The flag is set before Route runs, so an Awake caused by the screens that Route loads returns at
// once.
void ChooseInitialScene::Awake()
{
    if (s_bRouted)
        return;
    s_bRouted = true;
    Route();
}

// Returns true when it has opened the error dialog, and the caller must then load nothing else. A
// replaced key asks for a new sign-in, while any other trouble says that sign-ins are not
// remembered; both set the login screen as the dialog's next step.
bool ChooseInitialScene::TellAboutTheKey(platform::ProtectedAreaTrouble trouble)
{
    if (trouble == platform::ProtectedAreaTrouble::None)
        return false;
    const bool replaced = trouble == platform::ProtectedAreaTrouble::Replaced;
    Shared::Warn(replaced ? "The key of the protected preferences was replaced; the adult is told to sign in again."
                          : "The protected preferences have no key; the adult is told that a sign-in is not remembered.");
    ErrorMessage::SetMessage(
        replaced ? LocalizationManager::Localized("key_replaced_msg",
                                                  "The key that kept your sign-in safe on this phone was damaged, so "
                                                  "a new one was made. Please sign in again.")
                 : LocalizationManager::Localized("key_unavailable_msg",
                                                  "This phone cannot keep your sign-in safely, so \"Remember me\" "
                                                  "does not work here."));
    ErrorMessage::errorType = ErrorMessage::ErrorType::NORMAL;
    ErrorMessage::goTo = ErrorMessage::Scene::LOGIN;
    platform::Screens::Load(Utils::ErrorDialogScene);
    return true;
}

void ChooseInitialScene::Route()
{
    auto& prefs = platform::Preferences::Current();
    const std::string storedToken = prefs.GetProtectedString(TOKEN_KEY, "null");
    // Asked after the protected read and before the token is used, so trouble with the key ends
    // routing even if a token came back.
    if (TellAboutTheKey(prefs.TakeProtectedAreaTrouble()))
        return;
    // The text "null" is the default given to the read above and stands for no stored token. The
    // older generation then simply stays on the current screen.
    if (storedToken == "null") {
        if (IsV3Active)
            platform::Screens::Load(Utils::PreLoginScene);
        return;
    }
    const int numUsers = prefs.GetInt(NUM_USERS_KEY, 0);
    std::string error;
    // A count of 0 means that the account has a single user, who is then both the adult and the
    // current user.
    if (numUsers < 1) {
        auto adult = User::FromJson(prefs.GetString(USER_AS_JSON_KEY, ""), &error);
        if (!adult) {
            Shared::Warn("The stored \"userAsJSON\" is not a user record (" + error +
                         "); the stored sign-in is ignored and the adult signs in again.");
            return;
        }
        SignedInAdult::SignIn(storedToken, adult->id);
        PersistentVariables::mode = "user";
        PersistentVariables::current_user = *adult;
        PersistentVariables::adult = *adult;
        platform::Screens::Load(IntroScene());
    } else {
        auto list = UserList::FromJson(prefs.GetString(MULTI_USER_LIST_KEY, ""), &error);
        if (!list) {
            Shared::Warn("The stored \"multiUserList\" is not a user list (" + error +
                         "); the stored sign-in is ignored and the adult signs in again.");
            return;
        }
        PersistentVariables::mode = "multi";
        // The list must be in place before the child picker loads, because AddUsers::Start builds
        // its buttons from it.
        AddUsers::userList = std::move(*list);
        // The adult's record is stored with remember-me: it names the adult the reports are for.
        auto stored = User::FromJson(prefs.GetString(USER_AS_JSON_KEY, ""));
        if (stored)
            PersistentVariables::adult = *stored;
        // Without a readable adult record the sign-in still goes ahead, with id 0 and
        // PersistentVariables::adult left as it was.
        SignedInAdult::SignIn(storedToken, stored ? stored->id : 0);
        platform::Screens::Load(Utils::MultiUserScene);
    }
    // Reached only after a stored sign-in was restored; every failure above returns first and
    // leaves the flag unchanged.
    LoginRequest::IsSomeoneLoggedIn = true;
}

} // namespace velquin
