/*
 * Assembles the start screen on one canvas and connects its widgets to the controllers that answer
 * them. Control is wired in two directions: each button holds a bound call into a controller,
 * while the form hands references to its finished widgets back to LoginRequest, so that the
 * sign-in handler can reach what was typed. The sign-in button goes to LoginRequest and the three
 * links below go to ButtonHandlers. Both controllers are therefore created before the form and the
 * links, and the builder runs as a whole before a click can arrive.
 */
#include "screens/V2LoginScreen.h"

#include "account/ButtonHandlers.h"
#include "account/ChooseInitialScene.h"
#include "account/LoginRequest.h"
#include "foundation/ObjectNames.h"
#include "screens/AccountWidgets.h"
#include "screens/LockMark.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using kit::ButtonStyle;
using kit::Call;
using kit::Weight;
using platform::GameObject;
using platform::TextAlign;

namespace {

/// Remember-me starts on, as on phones: the adult who signs in once stays signed in.
constexpr bool kRememberMeByDefault = true;

// Title and subtitle share the sign-in card's width of 960 and its x of 0, and are left-aligned,
// so the three line up. Change the widths together. Both labels hang from the top anchor, whereas
// the card keeps the default one.
void AddHeading(GameObject& canvas)
{
    AddBrandHeader(canvas);
    kit::AddLabel(canvas, { .name = "Title",
                            .text = "Sign in",
                            .key = "signin_title_text",
                            .at = { 0, 680 },
                            .size = { 960, 100 },
                            .fontSize = Theme::TitleSize,
                            .align = TextAlign::Left,
                            .weight = Weight::Bold,
                            .anchor = kit::Anchor::Top });
    kit::AddLabel(canvas, { .name = "Subtitle",
                            .text = "Use your Corvane account.",
                            .key = "signin_subtitle_text",
                            .at = { 0, 590 },
                            .size = { 960, 70 },
                            .colour = Theme::TextMuted,
                            .align = TextAlign::Left,
                            .anchor = kit::Anchor::Top });
}

/// The form: user name, password, remember-me and the sign-in button, wired to `login`.
void AddForm(GameObject& canvas, LoginRequest& login)
{
    GameObject& form = kit::AddCard(canvas, { .name = "SignInForm", .at = { 0, 90 }, .size = { 960, 860 } });
    // The object names here are more than labels: the test fixture finds "user", "pass",
    // "rememberMeToggle" and "loginButton" by them, so a rename has to be made there too.
    platform::TextInput& user = AddTextField(
        form, { .name = "user", .caption = "User name or e-mail", .key = "signin_username_label", .y = 260, .maxLength = 128 });
    platform::TextInput& pass = AddTextField(
        form, { .name = "pass", .caption = "Password", .key = "signin_password_label", .y = 20, .maxLength = 128 });
    // Both fields are created with the same kinds of options, so this flag alone keeps the
    // password from being shown as typed.
    pass.masked = true;
    platform::Toggle& remember = AddToggleRow(
        form, { .name = "rememberMeToggle", .caption = "Remember me on this phone", .key = "signin_remember_me", .y = -140 });
    remember.isOn = kRememberMeByDefault;

    // The click is bound to `login` before its widget references are set further down. That works
    // because the handler runs only on a press, after this function has returned.
    platform::Button& signIn = kit::AddButton(
        form, { .name = "loginButton",
                .text = "Sign in",
                .key = "signin_button",
                .at = { 0, -290 },
                .size = { 880, kTouchHeight },
                .onClick = { Call("LoginButtonHandler", login, &LoginRequest::LoginButtonHandler) } });
    signIn.interactable = false; // until both fields are filled
    kit::AddLockMark(signIn, { -368, 0 }, 56);
    // Return in either field signs in, as the button would.
    user.submitButton = pass.submitButton = signIn.Object().GetRef();
    // LoginRequest gets references to the widgets, not their present contents: the fields are
    // still empty at this point. A widget added to the form that the handler needs has to be
    // passed on here as well.
    login.user = user.Object().GetRef();
    login.pass = pass.Object().GetRef();
    login.loginButton = signIn.Object().GetRef();
    login.rememberMeToggle = remember.Object().GetRef();
}

/// The ways elsewhere below the form.
void AddLinks(GameObject& canvas, ButtonHandlers& nav)
{
    // Without an anchor of its own this link keeps the default, as the form's card does, so the
    // two stay together when the screen height changes. The two buttons below it are tied to the
    // bottom edge instead.
    kit::AddButton(canvas, { .name = "toForgotPassword",
                             .text = "Forgot your password?",
                             .key = "signin_forgot_button",
                             .at = { 0, -430 },
                             .size = { 880, kTouchHeight },
                             .style = ButtonStyle::Link,
                             .onClick = { Call("toForgotPassword", nav, &ButtonHandlers::toForgotPassword) } });
    kit::AddButton(canvas, { .name = "toDemo",
                             .text = "Try the demo",
                             .key = "signin_demo_button",
                             .at = { 0, -600 },
                             .size = { 880, kTouchHeight },
                             .style = ButtonStyle::Outlined,
                             .onClick = { Call("toDemo", nav, &ButtonHandlers::toDemo) },
                             .anchor = kit::Anchor::Bottom });
    kit::AddButton(canvas, { .name = "toCorvaneWebsite",
                             .text = "About Corvane",
                             .key = "signin_website_button",
                             .at = { 0, -780 },
                             .size = { 880, kTouchHeight },
                             .style = ButtonStyle::Link,
                             .onClick = { Call("toCorvaneWebsite", nav, &ButtonHandlers::toCorvaneWebsite) },
                             .anchor = kit::Anchor::Bottom });
}

} // namespace

void BuildV2Login()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);
    AddHeading(canvas);
    // The start-up routing, then the form's controller and the navigation handlers.
    canvas.AddComponent<ChooseInitialScene>();
    // The reference returned here is what the form's button binds to. The component sits on the
    // same canvas as the button that calls it.
    auto& login = canvas.AddComponent<LoginRequest>();
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    AddForm(canvas, login);
    AddLinks(canvas, nav);
}

} // namespace velquin
