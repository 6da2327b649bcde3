#include "screens/V2CorvaneIntroScreen.h"

#include <string>

#include "account/ButtonHandlers.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "foundation/Ellipsis.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "screens/AccountWidgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using namespace account_widgets;
using platform::GameObject;
using platform::Label;
using platform::TextAlign;

constexpr float kCardWidth = 960;
constexpr float kCardHeight = 280;
constexpr float kHeadingSize = Theme::TitleSize - 6; // two lines of it fit above the cards
constexpr const char* kNoUserName = "Parent account";
constexpr int kBarNameCharacters = 18; // what the bar's line holds beside sign-out

// One app: a card-shaped button with its icon, title, one-line description and a chevron. The
// texts come from "chooser_<app>_title" and "chooser_<app>_description".
platform::Button& AddAppButton(GameObject& canvas, const std::string& handler, float y, const std::string& icon,
                               const std::string& app, const std::string& title, const std::string& description)
{
    GameObject& card = Theme::Place(canvas, handler, { 0, y }, { kCardWidth, kCardHeight });
    auto& panel = card.AddComponent<platform::Panel>(Theme::Surface, Theme::CardRadius);
    panel.border = Theme::Border;
    panel.borderWidth = 2;
    auto& button = card.AddComponent<platform::Button>();
    button.onClick.Add("Trace", [handler] { Shared::AlwaysTrace("V2-CorvaneIntro: " + handler + " pressed"); });

    const float left = -kCardWidth / 2;
    Theme::Place(card, "Icon", { left + 48 + 90, 0 }, { 180, 180 })
        .AddComponent<platform::Image>(icon)
        .blocksTouches = false;
    const float textLeft = left + 48 + 180 + 44;
    const float textWidth = kCardWidth / 2 - 100 - textLeft;
    const float textX = textLeft + textWidth / 2;
    Localize(Theme::AddLabel(card, "Title", title, { textX, 38 }, { textWidth, 70 }, Theme::HeadingSize, Theme::Text,
                             TextAlign::Left, true),
             "chooser_" + app + "_title");
    Localize(Theme::AddLabel(card, "Description", description, { textX, -36 }, { textWidth, 60 },
                             Theme::CaptionSize + 2, Theme::TextMuted, TextAlign::Left),
             "chooser_" + app + "_description");
    Theme::Place(card, "Chevron", { kCardWidth / 2 - 72, 0 }, { 40, 56 })
        .AddComponent<platform::Image>("common/chevron")
        .blocksTouches = false;
    return button;
}

// A small outlined button of the top bar or the action row.
platform::Button& AddSmallButton(GameObject& parent, const std::string& name, const std::string& key,
                                 const std::string& text, platform::Vec2 position, platform::Vec2 size)
{
    platform::Button& button = Localize(Theme::SecondaryButton(parent, name, text, position, size), key);
    if (auto* label = button.Object().GetComponentInChildren<Label>())
        label->fontSize = Theme::CaptionSize + 4;
    return button;
}

// The signed-in bar: who is signed in and, in multi-user mode, the child who plays; sign-out.
void AddSignedInBar(GameObject& canvas, const platform::Ref<ButtonHandlers>& nav)
{
    const std::string& mode = PersistentVariables::mode;
    const bool bDemo = mode == "demo";
    GameObject& bar = Theme::Place(canvas, "SignedInBar", { 0, -760 }, { kCardWidth, 220 });
    bar.AddComponent<platform::Panel>(Theme::SurfaceTint, Theme::CardRadius);
    Theme::Place(bar, "Avatar", { -kCardWidth / 2 + 40 + 50, 0 }, { 100, 100 })
        .AddComponent<platform::Image>("common/avatar");

    // The adult: the signed-in record, or the user who plays outside multi-user mode.
    std::optional<User> adult = PersistentVariables::adult;
    if (!adult && mode != "multi")
        adult = PersistentVariables::current_user;
    const bool bNamed = adult && !adult->displayName.empty();
    const bool bSignedIn = LoginRequest::IsSomeoneLoggedIn && !bDemo;
    const float signOutWidth = bSignedIn ? 290 : 0;
    const float textLeft = -kCardWidth / 2 + 40 + 100 + 30;
    const float textRight = kCardWidth / 2 - 30 - signOutWidth - (bSignedIn ? 20 : 0);
    const float textWidth = textRight - textLeft;
    const float textX = textLeft + textWidth / 2;
    const bool bChild = mode == "multi" && PersistentVariables::current_user;
    const float top = bChild ? 58 : 28;
    Localize(Theme::AddLabel(bar, "SignedInAsText", "Signed in as ", { textX, top }, { textWidth, 46 },
                             Theme::CaptionSize, Theme::TextMuted, TextAlign::Left),
             "signed_in_as_text");
    const std::string name = bNamed ? Ellipsized(adult->displayName, kBarNameCharacters) : std::string(kNoUserName);
    Label& userName = Theme::AddLabel(bar, "UserNameText", name, { textX, top - 50 }, { textWidth, 56 },
                                      Theme::BodySize + 2, Theme::Text, TextAlign::Left, true);
    userName.wrap = false;
    // A name is the adult's own; only the stand-ins for a missing one are translated.
    if (!bNamed)
        Localize(userName, bDemo ? "chooser_demo_user_name" : "chooser_no_user_name");
    if (bDemo && !bNamed)
        userName.SetText("Demo mode");
    if (bChild) {
        const std::string child = Ellipsized(PersistentVariables::current_user->displayName, kBarNameCharacters - 6);
        std::string playing = LocalizationManager::Localized("chooser_playing_text", "Playing: %s");
        if (auto at = playing.find("%s"); at != std::string::npos)
            playing.replace(at, 2, child);
        else
            playing += child;
        Theme::AddLabel(bar, "PlayerText", playing, { textX, top - 108 }, { textWidth, 50 }, Theme::CaptionSize + 2,
                        Theme::PrimaryDark, TextAlign::Left, true)
            .wrap = false;
    }
    if (bSignedIn) {
        platform::Button& signOut = AddSmallButton(bar, "SignOut", "chooser_sign_out_button", "Sign out",
                                                   { kCardWidth / 2 - 30 - signOutWidth / 2, 0 }, { signOutWidth, 140 });
        signOut.onClick.Add("GetCurrentScene", Call(nav, &ButtonHandlers::GetCurrentScene));
        signOut.onClick.Add("toConfirmation", Call(nav, &ButtonHandlers::toConfirmation));
    }
}

} // namespace

void BuildV2CorvaneIntro()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    canvas.AddComponent<platform::Panel>(Theme::Background);
    auto& handlers = canvas.AddComponent<ButtonHandlers>();
    const platform::Ref<ButtonHandlers> nav = handlers.GetRef<ButtonHandlers>();
    const bool bDemo = PersistentVariables::mode == "demo";

    // Top bar: the way back (leaving demo mode in demo mode), the product's mark, feedback.
    const float barY = 840;
    const bool bBack = PersistentVariables::mode == "user" || PersistentVariables::mode == "multi";
    if (bDemo) {
        engine.SetBackAction(canvas, Call(nav, &ButtonHandlers::DemoBack));
        AddSmallButton(canvas, "DemoBack", "chooser_leave_demo_button", "Leave demo", { -540 + Theme::Margin + 180, barY },
                       { 360, 140 })
            .onClick.Add("DemoBack", Call(nav, &ButtonHandlers::DemoBack));
    } else if (bBack) {
        // Without an account mode the way back does nothing: no button for it.
        engine.SetBackAction(canvas, Call(nav, &ButtonHandlers::BackButton));
        AddSmallButton(canvas, "BackButton", "chooser_back_button", "Back", { -540 + Theme::Margin + 120, barY },
                       { 240, 140 })
            .onClick.Add("BackButton", Call(nav, &ButtonHandlers::BackButton));
    }
    Theme::Place(canvas, "Logo", { -60, barY }, { 80, 80 }).AddComponent<platform::Image>("common/velquin_logo");
    Theme::AddLabel(canvas, "AppName", "Velquin", { 90, barY }, { 200, 70 }, 40, Theme::PrimaryDark, TextAlign::Left,
                    true);
    AddSmallButton(canvas, "toFeedback", "chooser_feedback_button", "Feedback", { 540 - Theme::Margin - 140, barY },
                   { 280, 140 })
        .onClick.Add("toFeedback", Call(nav, &ButtonHandlers::toFeedback));

    // The question this screen asks. The heading and the question each have room for two lines.
    Localize(Theme::AddLabel(canvas, "Heading", "Choose an app", { 0, 680 }, { 960, 150 }, kHeadingSize, Theme::Text,
                             TextAlign::Left, true),
             "chooser_heading_text");
    Localize(Theme::AddLabel(canvas, "Subheading", "What would you like to do with your child today?", { 0, 550 },
                             { 960, 110 }, Theme::BodySize, Theme::TextMuted, TextAlign::Left),
             "chooser_subheading_text");

    AddAppButton(canvas, "HandleKelvo", 320, "chooser/kelvo", "kelvo", "Kelvo", "Emotion game on smart glasses")
        .onClick.Add("HandleKelvo", Call(nav, &ButtonHandlers::HandleKelvo));
    AddAppButton(canvas, "HandleOrvid", 20, "chooser/orvid", "orvid", "Orvid", "Watch a short preview of Orvid")
        .onClick.Add("HandleOrvid", Call(nav, &ButtonHandlers::HandleOrvid));
    AddAppButton(canvas, "HandleTamsel", -280, "chooser/tamsel", "tamsel", "Tamsel", "Watch a short preview of Tamsel")
        .onClick.Add("HandleTamsel", Call(nav, &ButtonHandlers::HandleTamsel));

    // The playground (once the app has it) and the demo, side by side.
    const bool bPlayground = platform::Engine::HasScreen(Utils::PlayScene);
    const float rowY = -520;
    const float half = (kCardWidth - 30) / 2;
    if (bPlayground)
        AddSmallButton(canvas, "toPlay", "chooser_playground_button", "Playground",
                       { bDemo ? 0 : -half / 2 - 15, rowY }, { bDemo ? kCardWidth : half, 140 })
            .onClick.Add("toPlay", Call(nav, &ButtonHandlers::toPlay));
    if (!bDemo)
        AddSmallButton(canvas, "toDemo", "chooser_demo_button", "Try the demo",
                       { bPlayground ? half / 2 + 15 : 0, rowY }, { bPlayground ? half : kCardWidth, 140 })
            .onClick.Add("toDemo", Call(nav, &ButtonHandlers::toDemo));

    AddSignedInBar(canvas, nav);
}

} // namespace velquin
