// Start-up routing, on the start screen ("V2-Login"): from what the preference store keeps, it
// decides whether the adult is still signed in and which screen comes first: the app chooser
// (no children), the child picker (children), or the sign-in form of the start screen itself.
//
// It routes once per process, when the start screen is first created. A later visit of the
// start screen (from demo mode, after sign-out, from the dialog) shows the form: an adult who
// opens the sign-in screen on purpose is not bounced away.
//
// A stored sign-in whose record or child list does not parse is warned about and ignored: the
// adult sees the sign-in form, and the next sign-in writes the keys again. When the key of the
// protected preferences was bad and replaced, or cannot be had, the adult is told so once, in
// the message dialog, before the sign-in form.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/store/Preferences.h"

namespace velquin {

class ChooseInitialScene : public platform::Component {
public:
    /// Selects the third generation of account screens ("Login", "PreLogin", "CorvaneIntro");
    /// off, as configured: the second generation ("V2-Login", "V2-CorvaneIntro") is used.
    static constexpr bool IsV3Active = false;

    // Preference keys of a stored sign-in.
    static constexpr const char* TOKEN_KEY = "token";
    static constexpr const char* USER_AS_JSON_KEY = "userAsJSON";
    static constexpr const char* NUM_USERS_KEY = "numUsers";
    static constexpr const char* MULTI_USER_LIST_KEY = "multiUserList";

    /// The intro screen of the configured generation ("V2-CorvaneIntro").
    static std::string IntroScene();
    /// The login screen of the configured generation ("V2-Login").
    static std::string LoginScreen();

    /// True once the routing ran in this process.
    static bool HasRouted();

    /// Runs the routing the first time a start screen is created.
    void Awake() override;

private:
    static void Route();
    /// Opens the message dialog about the key's trouble; false when there is none.
    static bool TellAboutTheKey(platform::ProtectedAreaTrouble trouble);
};

} // namespace velquin
