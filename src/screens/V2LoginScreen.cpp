#include "screens/V2LoginScreen.h"

#include "account/ButtonHandlers.h"
#include "account/ChooseInitialScene.h"
#include "account/LoginRequest.h"
#include "platform/engine/Engine.h"
#include "screens/AccountWidgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using platform::GameObject;
using platform::TextAlign;

namespace {
/// Remember-me starts on, as on phones: the adult who signs in once stays signed in.
constexpr bool kRememberMeByDefault = true;
} // namespace

void BuildV2Login()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    canvas.AddComponent<platform::Panel>(Theme::Background);
    AddBrandHeader(canvas);

    Localize(Theme::AddLabel(canvas, "Title", "Sign in", { 0, 680 }, { 960, 100 }, Theme::TitleSize, Theme::Text,
                             TextAlign::Left, true),
             "signin_title_text");
    Localize(Theme::AddLabel(canvas, "Subtitle", "Use your Corvane account.", { 0, 590 }, { 960, 70 },
                             Theme::BodySize, Theme::TextMuted, TextAlign::Left),
             "signin_subtitle_text");

    GameObject& form = Theme::Card(canvas, "SignInForm", { 0, 90 }, { 960, 860 });
    platform::TextInput& user = AddTextField(form, "user", "signin_username_label", "User name or e-mail",
                                             "", 260);
    user.maxLength = 128;
    platform::TextInput& pass = AddTextField(form, "pass", "signin_password_label", "Password", "", 20);
    pass.masked = true;
    pass.maxLength = 128;
    platform::Toggle& remember =
        AddToggleRow(form, "rememberMeToggle", "signin_remember_me", "Remember me on this phone", -140);
    remember.isOn = kRememberMeByDefault;

    // The start-up routing, then the form's controller and the navigation handlers.
    canvas.AddComponent<ChooseInitialScene>();
    auto& login = canvas.AddComponent<LoginRequest>();
    auto& handlers = canvas.AddComponent<ButtonHandlers>();
    const platform::Ref<LoginRequest> self = login.GetRef<LoginRequest>();
    const platform::Ref<ButtonHandlers> nav = handlers.GetRef<ButtonHandlers>();

    platform::Button& signIn = Bind(Localize(Theme::PrimaryButton(form, "loginButton", "Sign in", { 0, -290 },
                                                                  { 880, kTouchHeight }),
                                             "signin_button"),
                                    "LoginButtonHandler", [self] {
                                        if (auto* s = self.Get())
                                            s->LoginButtonHandler();
                                    });
    Bind(AddLinkButton(canvas, "toForgotPassword", "signin_forgot_button", "Forgot your password?", { 0, -430 },
                       { 880, kTouchHeight }),
         "toForgotPassword", [nav] {
             if (auto* n = nav.Get())
                 n->toForgotPassword();
         });
    Bind(Localize(Theme::SecondaryButton(canvas, "toDemo", "Try the demo", { 0, -600 }, { 880, kTouchHeight }),
                  "signin_demo_button"),
         "toDemo", [nav] {
             if (auto* n = nav.Get())
                 n->toDemo();
         });
    Bind(AddLinkButton(canvas, "toCorvaneWebsite", "signin_website_button", "About Corvane", { 0, -780 },
                       { 880, kTouchHeight }),
         "toCorvaneWebsite", [nav] {
             if (auto* n = nav.Get())
                 n->toCorvaneWebsite();
         });

    signIn.interactable = false; // until both fields are filled
    login.user = user.Object().GetRef();
    login.pass = pass.Object().GetRef();
    login.loginButton = signIn.Object().GetRef();
    login.rememberMeToggle = remember.Object().GetRef();
}

} // namespace velquin
