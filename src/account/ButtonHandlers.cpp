/*
 * Carries out the button actions by updating shared account state and then loading a screen. Most
 * actions come in pairs for the two screen generations, and a common entry such as toLogin or
 * BackButton picks one by ChooseInitialScene::IsV3Active. PersistentVariables::mode ("user",
 * "multi" or "demo") decides where going back leads, and prev_scene remembers the screen for
 * toBack. storedMode keeps the account mode while demo mode replaces it. Signing out takes two
 * steps: toConfirmation asks, and LogOut clears the state.
 */
#include "account/ButtonHandlers.h"

#include <cstdlib>

#include "account/ChooseInitialScene.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/media/Media.h"
#include "platform/store/Preferences.h"

namespace velquin {

std::string ButtonHandlers::storedMode;

namespace {
std::string s_strWebsiteUrl;
platform::StaticReset s_reset([] {
    ButtonHandlers::storedMode.clear();
    s_strWebsiteUrl.clear();
});

void Open(const std::string& screen) { platform::Screens::Load(screen); }

// A reference that is not set or whose object is gone is skipped, so screens without the options
// panel or logo need no special case.
void SetShown(const platform::ObjectRef& object, bool shown)
{
    if (object)
        object->SetActive(shown);
}
} // namespace

// An environment variable that is set but empty counts as unset, so the default address applies.
std::string ButtonHandlers::WebsiteUrl()
{
    if (!s_strWebsiteUrl.empty())
        return s_strWebsiteUrl;
    if (const char* env = std::getenv("VELQUIN_WEBSITE_URL"); env && *env)
        return env;
    return DEFAULT_WEBSITE_URL;
}

// Setting an empty address removes the override, and WebsiteUrl looks at the environment again.
void ButtonHandlers::SetWebsiteUrl(const std::string& url) { s_strWebsiteUrl = url; }

void ButtonHandlers::GetCurrentScene() { PersistentVariables::prev_scene = platform::Screens::ActiveName(); }

void ButtonHandlers::Promo(const std::string& file)
{
    Shared::AlwaysTrace("Promo video: " + file);
    platform::Media::Current().PlayFullScreenMovie(file, bgColor);
}

// In demo mode this plays the video and stays on the current screen, leaving mode and gems alone.
// Otherwise prev_scene is recorded before the pairing screen is asked for, while the screen being
// left is still the active one.
void ButtonHandlers::HandleKelvo()
{
    if (PersistentVariables::mode == "demo") {
        Promo("kv_promo_noaudio.mp4");
        return;
    }
    GetCurrentScene();
    Open(Utils::ParentPairingScene);
    PersistentVariables::ClearGems();
}

void ButtonHandlers::HandleOrvid() { Promo("orvid_promo_noaudio.mp4"); }

void ButtonHandlers::HandleTamsel() { Promo("tamsel_promo.mp4"); }

// Undoes Demo: the saved account mode comes back first. The sign-in state then picks the target,
// the intro screen for a signed-in adult and a sign-in screen for anyone else.
void ButtonHandlers::DemoBack()
{
    PersistentVariables::mode = storedMode;
    PersistentVariables::ClearGems();
    GetCurrentScene();
    // The screens of the configured generation, as every other handler opens.
    if (ChooseInitialScene::IsV3Active)
        Open(LoginRequest::IsSomeoneLoggedIn ? Utils::CorvaneIntroScene : Utils::PreLoginScene);
    else
        Open(LoginRequest::IsSomeoneLoggedIn ? Utils::V2CorvaneIntroScene : Utils::V2LoginScene);
}

void ButtonHandlers::BackButton()
{
    if (ChooseInitialScene::IsV3Active)
        V3BackButton();
    else
        V2BackButton();
}

// A mode other than these three opens nothing, though the gems are cleared and prev_scene is
// recorded all the same.
void ButtonHandlers::V2BackButton()
{
    PersistentVariables::ClearGems();
    GetCurrentScene();
    const std::string& mode = PersistentVariables::mode;
    if (mode == "multi")
        Open(Utils::MultiUserScene);
    else if (mode == "user")
        toConfirmation();
    else if (mode == "demo")
        Open(Utils::V2LoginScene);
}

// Here demo mode and an empty mode both fall through to the play screen, unlike in V2BackButton.
void ButtonHandlers::V3BackButton()
{
    const std::string& mode = PersistentVariables::mode;
    if (mode == "user")
        toConfirmation();
    else if (mode == "multi")
        Open(Utils::MultiUserScene);
    else
        Open(Utils::PlayScene);
}

// The first tap starts the clock and takes count from 7 to 6; the seventh reads 1 and opens the
// panel, if it comes no later than 5 seconds after the first. A tap after that only resets the
// sequence and does not count as a new first tap, so seven more are needed.
void ButtonHandlers::getOptionsScreen()
{
    const int before = count--;
    const double now = platform::Engine::Get().Time();
    if (firstTime) {
        startTime = now;
        firstTime = false;
        return;
    }
    // The window first: a seventh tap after it resets the sequence instead of opening.
    if (now - startTime > OPTIONS_WINDOW_SECONDS) {
        firstTime = true;
        count = OPTIONS_TAPS;
        return;
    }
    // The value before the decrement is tested, so 1 means that this is the seventh tap. The
    // sequence is then made ready to run again.
    if (before == 1) {
        SetShown(optionsPanel, true);
        SetShown(gemGameCorvaneLogo, false);
        firstTime = true;
        count = OPTIONS_TAPS;
    }
}

void ButtonHandlers::ExitOptionsScreen()
{
    SetShown(optionsPanel, false);
    SetShown(gemGameCorvaneLogo, true);
}

void ButtonHandlers::toBack() { Open(PersistentVariables::prev_scene); }

void ButtonHandlers::toDemo()
{
    if (ChooseInitialScene::IsV3Active)
        toV3Demo();
    else
        toV2Demo();
}

// The account mode has to be saved before "demo" overwrites it, because DemoBack restores it from
// storedMode.
void ButtonHandlers::Demo(const std::string& intro)
{
    storedMode = PersistentVariables::mode;
    PersistentVariables::ClearGems();
    Open(intro);
    GetCurrentScene();
    PersistentVariables::mode = "demo";
}

void ButtonHandlers::toV3Demo() { Demo(Utils::CorvaneIntroScene); }

void ButtonHandlers::toV2Demo() { Demo(Utils::V2CorvaneIntroScene); }

void ButtonHandlers::toForgotPassword()
{
    GetCurrentScene();
    Open(Utils::ForgotPasswordScene);
}

void ButtonHandlers::toLogin()
{
    if (ChooseInitialScene::IsV3Active)
        toV3Login();
    else
        toV2Login();
}

// prev_scene is set to the login screen itself, not the screen being left, so a later toBack leads
// to login.
void ButtonHandlers::toV3Login()
{
    PersistentVariables::ClearGems();
    PersistentVariables::prev_scene = Utils::LoginScene;
    Open(Utils::LoginScene);
}

void ButtonHandlers::toV2Login()
{
    PersistentVariables::ClearGems();
    PersistentVariables::prev_scene = Utils::V2LoginScene;
    Open(Utils::V2LoginScene);
}

void ButtonHandlers::toCorvaneWebsite()
{
    const std::string url = WebsiteUrl();
    Shared::AlwaysTrace("Opening the maker's web site: " + url);
    platform::Media::Current().OpenURL(url);
}

void ButtonHandlers::toSignUp() { }

// Only prepares the question and opens the dialog; nothing is signed out here. The LOGOUT type
// marks this message as the sign-out question.
void ButtonHandlers::toConfirmation()
{
    ErrorMessage::SetMessage(
        LocalizationManager::Localized("confirm_sign_out_msg", "Are you sure you want to sign out?"));
    ErrorMessage::errorType = ErrorMessage::ErrorType::LOGOUT;
    Open(Utils::ErrorDialogScene);
}

// The flag is cleared before the generation's login screen opens, so code that reads it from then
// on, such as DemoBack, treats the adult as signed out.
void ButtonHandlers::LogOut()
{
    LoginRequest::IsSomeoneLoggedIn = false;
    if (ChooseInitialScene::IsV3Active)
        V3LogOut();
    else
        V2LogOut();
}

// The shared end of both sign-outs. It empties the mode, the stored token's key and the adult's
// record before the login screen is loaded, and points prev_scene at that login screen so that
// toBack does not return to a signed-in screen.
void ButtonHandlers::LogOutTo(const std::string& login)
{
    PersistentVariables::ClearGems();
    PersistentVariables::mode.clear();
    platform::Preferences::Current().DeleteKey(ChooseInitialScene::TOKEN_KEY);
    // A signed-out adult's credential is not used any more: reports made after sign-out carry
    // no token, and the adult's stored ones wait until the adult signs in again.
    SignedInAdult::SignOut();
    PersistentVariables::adult.reset();
    PersistentVariables::prev_scene = login;
    Open(login);
}

void ButtonHandlers::V3LogOut() { LogOutTo(Utils::LoginScene); }

void ButtonHandlers::V2LogOut() { LogOutTo(Utils::V2LoginScene); }

void ButtonHandlers::toApps()
{
    if (ChooseInitialScene::IsV3Active)
        toV3Apps();
    else
        toV2Apps();
}

// An account with several children goes to the child picker instead of the intro, so that a child
// is chosen before the apps are shown.
void ButtonHandlers::AppsTo(const std::string& intro)
{
    PersistentVariables::ClearGems();
    GetCurrentScene();
    Open(PersistentVariables::mode == "multi" ? std::string(Utils::MultiUserScene) : intro);
}

void ButtonHandlers::toV3Apps() { AppsTo(Utils::CorvaneIntroScene); }

void ButtonHandlers::toV2Apps() { AppsTo(Utils::V2CorvaneIntroScene); }

// The mode is saved but not changed, unlike in Demo.
void ButtonHandlers::toPlay()
{
    storedMode = PersistentVariables::mode;
    PersistentVariables::ClearGems();
    GetCurrentScene();
    Open(Utils::PlayScene);
}

void ButtonHandlers::toPrescene()
{
    PersistentVariables::ClearGems();
    GetCurrentScene();
    Open(Utils::PreLoginScene);
}

void ButtonHandlers::toFeedback()
{
    PersistentVariables::ClearGems();
    GetCurrentScene();
    Open(Utils::FeedbackScene);
}

} // namespace velquin
