// "V2-CorvaneIntro", the app chooser: the top bar (the way back, the product's mark, feedback),
// the question, a card-shaped button per app, the playground and demo row, and the signed-in bar.
#include "screens/V2CorvaneIntroScreen.h"

#include <string>

#include "account/ButtonHandlers.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "foundation/Ellipsis.h"
#include "foundation/ObjectNames.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "screens/PendingReportsLine.h"
#include "screens/ProgressScreen.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using kit::Action;
using kit::Call;
using kit::Weight;
using platform::GameObject;
using platform::Label;
using platform::TextAlign;

// The 1080 wide canvas less Theme::Margin (60) on both sides. The bars and the action row use the
// same width, so their edges line up with the cards from -480 to 480.
constexpr float kCardWidth = 960;
// At 300 apart, 276 high cards leave 24 between them. A taller card or a closer step eats into
// that gap.
constexpr float kCardHeight = 276;                   // cards 300 apart keep kit::kTouchGap between them
// 68 - 6 = 62, for the heading's 150 high box.
constexpr float kHeadingSize = Theme::TitleSize - 6; // two lines of it fit above the cards
constexpr const char* kNoUserName = "Parent account";
// The adult's name is cut to this length; the child's gets 6 fewer because it shares its line with
// the "Playing:" text.
constexpr int kBarNameCharacters = 18; // what the bar's line holds beside sign-out

// What differs between the app cards; AddAppButton supplies everything else. The texts given here
// go to the labels along with the keys built from `app`, for example "chooser_kelvo_title".
struct AppCardDef {
    std::string handler {}; ///< the card's name and the handler it calls
    float y { 0 };
    std::string icon {};
    std::string app {}; ///< the texts are "chooser_<app>_title" and "chooser_<app>_description"
    std::string title {};
    std::string description {};
    Action action {};
};

// One app: a card-shaped button with its icon, title, one-line description and a chevron.
void AddAppButton(GameObject& canvas, const AppCardDef& def)
{
    // The whole card is the button: the panel gives it its shape, and the Button component added
    // to the same object takes the press. Positions of the pieces inside count from the card's
    // centre, so x runs from -480 to 480 and y from -138 to 138.
    GameObject& card = kit::AddPanel(canvas, { .name = def.handler,
                                               .at = { 0, def.y },
                                               .size = { kCardWidth, kCardHeight },
                                               .radius = Theme::CardRadius,
                                               .border = Theme::Border,
                                               .borderWidth = 2 });
    auto& button = card.AddComponent<platform::Button>();
    // Two calls are bound to one press, the trace listed ahead of the app's own action. The lambda
    // copies the handler's name because `def` refers to a temporary of the caller that is gone
    // long before anyone presses the card.
    kit::Bind(button, { Call("Trace", card.GetRef(),
                             [handler = def.handler](GameObject&) {
                                 Shared::AlwaysTrace("V2-CorvaneIntro: " + handler + " pressed");
                             }),
                        def.action });

    // From here x is worked out from the card's left edge, -480. The icon is 180 wide after a 48
    // inset, so its centre is -480 + 48 + 90 = -342 and it ends at -252.
    const float left = -kCardWidth / 2;
    kit::AddImage(card, { .name = "Icon",
                          .sprite = def.icon,
                          .at = { left + 48 + 90, 0 },
                          .size = { 180, 180 },
                          .touches = kit::Touches::PassThrough });
    // The texts start 44 after the icon, at -208, and stop 100 short of the card's right edge, at
    // 380. That gives a width of 588 centred at 86. The chevron begins at 388, so widening the
    // texts or moving the chevron left makes them meet.
    const float textLeft = left + 48 + 180 + 44;
    const float textWidth = kCardWidth / 2 - 100 - textLeft;
    const float textX = textLeft + textWidth / 2;
    // Title and description share one x and width, so their left-aligned lines start at the same
    // place; the title's centre lies 38 above the card's middle and the description's 36 below it.
    kit::AddLabel(card, { .name = "Title",
                          .text = def.title,
                          .key = "chooser_" + def.app + "_title",
                          .at = { textX, 38 },
                          .size = { textWidth, 70 },
                          .fontSize = Theme::HeadingSize,
                          .align = TextAlign::Left,
                          .weight = Weight::Bold });
    kit::AddLabel(card, { .name = "Description",
                          .text = def.description,
                          .key = "chooser_" + def.app + "_description",
                          .at = { textX, -36 },
                          .size = { textWidth, 84 }, // two lines
                          .fontSize = Theme::CaptionSize + 2,
                          .colour = Theme::TextMuted,
                          .align = TextAlign::Left });
    // Centred 72 in from the right edge, at 408, and 40 wide, so it covers 388 to 428. Like the
    // icon it lets touches through, so that a tap on it still reaches the card's button.
    kit::AddImage(card, { .name = "Chevron",
                          .sprite = "common/chevron",
                          .at = { kCardWidth / 2 - 72, 0 },
                          .size = { 40, 56 },
                          .touches = kit::Touches::PassThrough });
}

// A small outlined button of the top bar or the action row.
platform::Button& AddSmallButton(GameObject& parent, kit::ButtonDef def)
{
    // `def` is taken by value, so the caller's copy keeps its own values. Style and text size are
    // set here whatever the caller put in them; place, size, anchor and actions are kept as given.
    def.style = kit::ButtonStyle::Outlined;
    def.fontSize = Theme::CaptionSize + 4;
    return kit::AddButton(parent, def);
}

/// The signed-in adult's name, or a translated stand-in for a missing one.
void AddUserName(GameObject& bar, bool demo, platform::Vec2 at, platform::Vec2 size)
{
    // The adult: the signed-in record, or the user who plays outside multi-user mode.
    std::optional<User> adult = PersistentVariables::adult;
    if (!adult && PersistentVariables::mode != "multi")
        adult = PersistentVariables::current_user;
    // A record with an empty display name counts as no name, so the line never shows up blank for
    // it. The test on `adult` comes first, since an empty optional must not be dereferenced.
    const bool named = adult && !adult->displayName.empty();
    // A name is the adult's own; only the stand-ins for a missing one are translated.
    Label& userName = kit::AddLabel(bar, { .name = "UserNameText",
                                           .text = named ? Ellipsized(adult->displayName, kBarNameCharacters)
                                                         : std::string(kNoUserName),
                                           .key = named ? "" : (demo ? "chooser_demo_user_name" : "chooser_no_user_name"),
                                           .at = at,
                                           .size = size,
                                           .fontSize = Theme::BodySize + 2,
                                           .align = TextAlign::Left,
                                           .weight = Weight::Bold,
                                           .fit = kit::TextFit::OneLine });
    if (demo && !named)
        userName.SetText("Demo mode");
}

// The signed-in bar: who is signed in and, in multi-user mode, the child who plays; sign-out.
void AddSignedInBar(GameObject& canvas, ButtonHandlers& nav)
{
    // The mode is read while the bar is built and nothing here watches it, so a later change of
    // mode or user shows only when the screen is built again.
    const std::string& mode = PersistentVariables::mode;
    const bool demo = mode == "demo";
    // 220 high around -760, so it covers -870 to -650 and leaves 90 to the canvas's bottom edge at
    // -960.
    GameObject& bar = kit::AddPanel(canvas, { .name = "SignedInBar",
                                              .at = { 0, -760 },
                                              .size = { kCardWidth, 220 },
                                              .colour = Theme::SurfaceTint,
                                              .radius = Theme::CardRadius,
                                              .anchor = kit::Anchor::Bottom });
    // Inset 40 from the bar's left edge: 100 wide, centred at -390, ending at -340. The texts
    // start 30 further on.
    kit::AddImage(bar, { .name = "Avatar", .sprite = "common/avatar", .at = { -kCardWidth / 2 + 40 + 50, 0 }, .size = { 100, 100 } });

    // Demo mode offers no sign-out, even while someone is logged in.
    const bool signedIn = LoginRequest::IsSomeoneLoggedIn && !demo;
    // The sign-out button's width also decides how much room the texts get. With it they run from
    // -310 to 140 (450 wide, centred at -85), 20 short of the button. Without it the width is 0
    // and the 20 gap goes too, so they run to 450 (760 wide, centred at 70).
    const float signOutWidth = signedIn ? 290 : 0;
    const float textLeft = -kCardWidth / 2 + 40 + 100 + 30;
    const float textRight = kCardWidth / 2 - 30 - signOutWidth - (signedIn ? 20 : 0);
    const float textWidth = textRight - textLeft;
    const float textX = textLeft + textWidth / 2;
    // Also guards the dereference of current_user below, so the PlayerText line must stay inside
    // `if (child)`.
    const bool child = mode == "multi" && PersistentVariables::current_user;
    // The other lines hang from `top`. With a child the three lines are centred at 58, 8 and -50;
    // without one the two lines start lower, at 28 and -22, to sit around the middle of the bar.
    const float top = child ? 58 : 28;
    kit::AddLabel(bar, { .name = "SignedInAsText",
                         .text = "Signed in as ",
                         .key = "signed_in_as_text",
                         .at = { textX, top },
                         .size = { textWidth, 46 },
                         .fontSize = Theme::CaptionSize,
                         .colour = Theme::TextMuted,
                         .align = TextAlign::Left });
    AddUserName(bar, demo, { textX, top - 50 }, { textWidth, 56 });
    if (child) {
        // Cut to 18 - 6 = 12 characters before it goes into the sentence, so that only the name is
        // shortened and never the translated words around it.
        const std::string name = Ellipsized(PersistentVariables::current_user->displayName, kBarNameCharacters - 6);
        std::string playing = LocalizationManager::Localized("chooser_playing_text", "Playing: %s");
        // Plain text replacement, not printf formatting, so other percent signs in a translation
        // do no harm. "Playing: %s" with the name Ana becomes "Playing: Ana". A translation that
        // has no "%s" gets the name added at its end, so the name is still shown. Only the first
        // "%s" is filled.
        if (auto at = playing.find("%s"); at != std::string::npos)
            playing.replace(at, 2, name);
        else
            playing += name;
        // No key is given: the text is already translated and holds the child's name.
        kit::AddLabel(bar, { .name = "PlayerText",
                             .text = playing,
                             .at = { textX, top - 108 },
                             .size = { textWidth, 50 },
                             .fontSize = Theme::CaptionSize + 2,
                             .colour = Theme::PrimaryDark,
                             .align = TextAlign::Left,
                             .weight = Weight::Bold,
                             .fit = kit::TextFit::OneLine });
    }
    if (signedIn)
        AddSmallButton(bar, { .name = "SignOut",
                              .text = "Sign out",
                              .key = "chooser_sign_out_button",
                              .at = { kCardWidth / 2 - 30 - signOutWidth / 2, 0 },
                              .size = { signOutWidth, kit::kTouchTarget },
                              .onClick = { Call("GetCurrentScene", nav, &ButtonHandlers::GetCurrentScene),
                                           Call("toConfirmation", nav, &ButtonHandlers::toConfirmation) } });
}

// Top bar: the way back (leaving demo mode in demo mode), the product's mark, feedback.
void AddTopBar(GameObject& canvas, ButtonHandlers& nav)
{
    // 120 below the canvas's top edge at 960. All pieces of the bar share this height and the Top
    // anchor, so they stay in one line when the canvas is taller.
    const float barY = 840;
    const std::string& mode = PersistentVariables::mode;
    if (mode == "demo") {
        // The screen's back action and the visible button are bound to the same handler; change
        // both together, or the two ways back will lead to different places.
        kit::BindBack(canvas, Call("DemoBack", nav, &ButtonHandlers::DemoBack));
        // The left edge is at the margin, -480, and the button is 360 wide, so it ends at -120, 20
        // before the logo. A wider button would run into the logo.
        AddSmallButton(canvas, { .name = "DemoBack",
                                 .text = "Leave demo",
                                 .key = "chooser_leave_demo_button",
                                 .at = { -540 + Theme::Margin + 180, barY },
                                 .size = { 360, kit::kTouchTarget },
                                 .onClick = { Call("DemoBack", nav, &ButtonHandlers::DemoBack) },
                                 .anchor = kit::Anchor::Top });
    } else if (mode == "user" || mode == "multi") {
        // Without an account mode the way back does nothing: no button for it.
        kit::BindBack(canvas, Call("BackButton", nav, &ButtonHandlers::BackButton));
        // Starts at the same left edge as the demo button, but is only 240 wide, so its centre is
        // -360 and it ends at -240.
        AddSmallButton(canvas, { .name = "BackButton",
                                 .text = "Back",
                                 .key = "chooser_back_button",
                                 .at = { -540 + Theme::Margin + 120, barY },
                                 .size = { 240, kit::kTouchTarget },
                                 .onClick = { Call("BackButton", nav, &ButtonHandlers::BackButton) },
                                 .anchor = kit::Anchor::Top });
    }
    // The logo covers -100 to -20 and the name beside it -10 to 190. The pair sits between the
    // widest left button, which ends at -120, and the feedback button, which starts at 200.
    kit::AddImage(canvas, { .name = "Logo", .sprite = "common/velquin_logo", .at = { -60, barY }, .size = { 80, 80 }, .anchor = kit::Anchor::Top });
    // Given no key, since the product's name is the same in every language.
    kit::AddLabel(canvas, { .name = "AppName",
                            .text = "Velquin",
                            .at = { 90, barY },
                            .size = { 200, 70 },
                            .fontSize = 40,
                            .colour = Theme::PrimaryDark,
                            .align = TextAlign::Left,
                            .weight = Weight::Bold,
                            .anchor = kit::Anchor::Top });
    // Placed from the right margin: 540 - 60 - 140 = 340, so it covers 200 to 480. Unlike the way
    // back, it is there in every mode.
    AddSmallButton(canvas, { .name = "toFeedback",
                             .text = "Feedback",
                             .key = "chooser_feedback_button",
                             .at = { 540 - Theme::Margin - 140, barY },
                             .size = { 280, kit::kTouchTarget },
                             .onClick = { Call("toFeedback", nav, &ButtonHandlers::toFeedback) },
                             .anchor = kit::Anchor::Top });
}

// The playground (once the app has it), the demo and the child's progress, side by side.
void AddActionRow(GameObject& canvas, ButtonHandlers& nav)
{
    const bool demo = PersistentVariables::mode == "demo";
    // The buttons are collected first because their width depends on how many there are. The order
    // in which they are added is their order from left to right.
    std::vector<kit::ButtonDef> row;
    if (platform::Engine::HasScreen(Utils::PlayScene))
        row.push_back({ .name = "toPlay",
                        .text = "Playground",
                        .key = "chooser_playground_button",
                        .onClick = { Call("toPlay", nav, &ButtonHandlers::toPlay) } });
    // Left out in demo mode, where the top bar offers the way out of the demo instead.
    if (!demo)
        row.push_back({ .name = "toDemo",
                        .text = "Try the demo",
                        .key = "chooser_demo_button",
                        .onClick = { Call("toDemo", nav, &ButtonHandlers::toDemo) } });
    // Bound to the free function OpenProgress, not to a method of `nav`, and added only when the
    // app has that screen.
    if (platform::Engine::HasScreen(kProgressScreen))
        row.push_back({ .name = "toProgress",
                        .text = "Progress",
                        .key = "chooser_progress_button",
                        .onClick = { Call("toProgress", OpenProgress) } });
    const float gap = 30;
    // The buttons share the card width equally, less the gaps between them. Three give (960 - 60)
    // / 3 = 300 each, centred at -330, 0 and 330; two give 465 each, centred at -247.5 and 247.5;
    // a single one takes the full 960.
    const float width = (kCardWidth - gap * static_cast<float>(row.size() - 1)) / static_cast<float>(row.size());
    float x = -kCardWidth / 2 + width / 2;
    // By reference, so that place, size and anchor are filled into the stored definition before
    // AddSmallButton takes its copy.
    for (kit::ButtonDef& def : row) {
        def.at = { x, -520 };
        def.size = { width, kit::kTouchTarget };
        def.anchor = kit::Anchor::Bottom;
        // Three captions share the row: a long translation shrinks rather than overflow.
        if (auto* label = AddSmallButton(canvas, def).Object().GetComponentInChildren<Label>())
            label->bestFit = true;
        // From one centre to the next is a full width plus the gap, as the buttons are equally
        // wide.
        x += width + gap;
    }
}

} // namespace

// Builds the screen from top to bottom. The top pieces are anchored to the top edge, the action
// row and the signed-in bar to the bottom edge, and the cards name no anchor.
void BuildV2CorvaneIntro()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);
    // One ButtonHandlers on the canvas serves the whole screen. It has to exist before the pieces
    // below, whose click actions are bound to it.
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    AddTopBar(canvas, nav);

    // The question this screen asks. The heading and the question each have room for two lines.
    kit::AddLabel(canvas, { .name = "Heading",
                            .text = "Choose an app",
                            .key = "chooser_heading_text",
                            .at = { 0, 680 },
                            .size = { 960, 150 },
                            .fontSize = kHeadingSize,
                            .align = TextAlign::Left,
                            .weight = Weight::Bold,
                            .anchor = kit::Anchor::Top });
    // The reference is kept because the pending reports line at the end needs this object. The box
    // covers 495 to 605, right under the heading's (605 to 755) and 37 above the first card's top
    // edge at 458.
    Label& subheading = kit::AddLabel(canvas, { .name = "Subheading",
                                                .text = "What would you like to do with your child today?",
                                                .key = "chooser_subheading_text",
                                                .at = { 0, 550 },
                                                .size = { 960, 110 },
                                                .colour = Theme::TextMuted,
                                                .align = TextAlign::Left,
                                                .anchor = kit::Anchor::Top });

    // The cards are centred at 320, 20 and -280, so together they reach from 458 down to -418. To
    // add or move one, keep the step of 300 and mind the action row centred at -520.
    AddAppButton(canvas, { .handler = "HandleKelvo",
                           .y = 320,
                           .icon = "chooser/kelvo",
                           .app = "kelvo",
                           .title = "Kelvo",
                           .description = "Emotion game on smart glasses",
                           .action = Call("HandleKelvo", nav, &ButtonHandlers::HandleKelvo) });
    AddAppButton(canvas, { .handler = "HandleOrvid",
                           .y = 20,
                           .icon = "chooser/orvid",
                           .app = "orvid",
                           .title = "Orvid",
                           .description = "Watch a short preview of Orvid",
                           .action = Call("HandleOrvid", nav, &ButtonHandlers::HandleOrvid) });
    AddAppButton(canvas, { .handler = "HandleTamsel",
                           .y = -280,
                           .icon = "chooser/tamsel",
                           .app = "tamsel",
                           .title = "Tamsel",
                           .description = "Watch a short preview of Tamsel",
                           .action = Call("HandleTamsel", nav, &ButtonHandlers::HandleTamsel) });
    AddActionRow(canvas, nav);
    AddSignedInBar(canvas, nav);
    // Placed about where the subheading is (554 against 550) and given that object as the one it
    // replaces, so this call must come after the subheading is made.
    AddPendingReportsLine(canvas, { .at = { 0, 554 }, .width = kCardWidth, .replaces = &subheading.Object(), .anchor = kit::Anchor::Top });
}

} // namespace velquin
