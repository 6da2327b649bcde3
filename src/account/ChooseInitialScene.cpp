#include "account/ChooseInitialScene.h"

#include "account/AddUsers.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "account/UserList.h"
#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/store/Preferences.h"

namespace velquin {

namespace {
bool s_bRouted = false;
platform::StaticReset s_reset([] { s_bRouted = false; });
} // namespace

std::string ChooseInitialScene::IntroScene() { return IsV3Active ? Utils::CorvaneIntroScene : Utils::V2CorvaneIntroScene; }

std::string ChooseInitialScene::LoginScreen() { return IsV3Active ? Utils::LoginScene : Utils::V2LoginScene; }

bool ChooseInitialScene::HasRouted() { return s_bRouted; }

void ChooseInitialScene::Awake()
{
    if (s_bRouted)
        return;
    s_bRouted = true;
    Route();
}

void ChooseInitialScene::Route()
{
    auto& prefs = platform::Preferences::Current();
    const std::string storedToken = prefs.GetProtectedString(TOKEN_KEY, "null");
    if (storedToken == "null") {
        if (IsV3Active)
            platform::Screens::Load(Utils::PreLoginScene);
        return;
    }
    const int numUsers = prefs.GetInt(NUM_USERS_KEY, 0);
    std::string error;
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
        AddUsers::userList = std::move(*list);
        // The adult's record is stored with remember-me: it names the adult the reports are for.
        auto stored = User::FromJson(prefs.GetString(USER_AS_JSON_KEY, ""));
        if (stored)
            PersistentVariables::adult = *stored;
        SignedInAdult::SignIn(storedToken, stored ? stored->id : 0);
        platform::Screens::Load(Utils::MultiUserScene);
    }
    LoginRequest::IsSomeoneLoggedIn = true;
}

} // namespace velquin
