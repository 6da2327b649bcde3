// The actions the buttons of the account, menu and intro screens are bound to: moving between
// screens, entering and leaving demo mode, starting Kelvo, the promo videos, the maker's web
// site, signing out, and the hidden seven-tap sequence that opens the playground's options
// panel. Each screen with such buttons carries one; the account mode saved before demo mode or
// play is shared by all.
//
// Every navigation clears the live gems first. A screen the app does not have is never opened:
// the engine warns and the current screen stays.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Types.h"

namespace velquin {

class ButtonHandlers : public platform::Component {
public:
    /// The options sequence: taps in a row, and the seconds they must come within.
    static constexpr int OPTIONS_TAPS = 7;
    static constexpr double OPTIONS_WINDOW_SECONDS = 5;
    /// Background of the promo videos.
    static constexpr platform::Color bgColor = platform::Color::Rgb(231, 226, 212);
    /// The maker's web site, opened by toCorvaneWebsite: the value of --website-url, else
    /// VELQUIN_WEBSITE_URL, else this.
    static constexpr const char* DEFAULT_WEBSITE_URL = "https://www.corvane.invalid/";

    /// The account mode saved before demo mode or play.
    static std::string storedMode;

    platform::ObjectRef optionsPanel;       ///< the playground's hidden options panel
    platform::ObjectRef gemGameCorvaneLogo; ///< the playground's logo
    int count { OPTIONS_TAPS };
    double startTime { 0 };
    bool firstTime { true };

    /// The web site address (see DEFAULT_WEBSITE_URL).
    static std::string WebsiteUrl();
    static void SetWebsiteUrl(const std::string& url);

    void GetCurrentScene();
    void HandleKelvo();
    void HandleOrvid();
    void HandleTamsel();
    void DemoBack();
    void BackButton();
    void V2BackButton();
    void V3BackButton();
    void getOptionsScreen();
    void ExitOptionsScreen();
    void toBack();
    void toDemo();
    void toV3Demo();
    void toV2Demo();
    void toForgotPassword();
    void toLogin();
    void toV3Login();
    void toV2Login();
    void toCorvaneWebsite();
    void toSignUp();
    void toConfirmation();
    void LogOut();
    void V3LogOut();
    void V2LogOut();
    void toApps();
    void toV3Apps();
    void toV2Apps();
    void toPlay();
    void toPrescene();
    /// Opens the feedback form.
    void toFeedback();

private:
    void Promo(const std::string& file);
    void Demo(const std::string& intro);
    void LogOutTo(const std::string& login);
    void AppsTo(const std::string& intro);
};

} // namespace velquin
