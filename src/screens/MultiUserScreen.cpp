// "MultiUser": who is playing today? A search field over the scrolling list of the children's
// buttons (blue, green, purple in turn), and sign-out at the bottom.
#include <algorithm>
#include <cmath>

#include "account/AddUsers.h"
#include "account/ButtonHandlers.h"
#include "foundation/ObjectNames.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using kit::Call;
using platform::Color;
using platform::GameObject;
using platform::TextAlign;

namespace {

/// Signing out asks first, from the screen it was asked on.
void AskToSignOut(ButtonHandlers& nav)
{
    nav.GetCurrentScene();
    nav.toConfirmation();
}

} // namespace

void BuildMultiUser()
{
    AddSharedManagers();
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);
    AddBrandHeader(canvas);
    kit::AddLabel(canvas, { .name = "Title",
                            .text = "Who is playing today?",
                            .key = "multiuser_title_text",
                            .at = { 0, 680 },
                            .size = { 960, 150 },
                            .fontSize = Theme::TitleSize,
                            .align = TextAlign::Left,
                            .weight = kit::Weight::Bold,
                            .anchor = kit::Anchor::Top });
    platform::TextInput& search = AddTextField(canvas, { .name = "search",
                                                         .caption = "Find a child",
                                                         .key = "multiuser_search_label",
                                                         .y = 470,
                                                         .width = 960,
                                                         .maxLength = 64,
                                                         .anchor = kit::Anchor::Top });

    // The list: room for six buttons (more on a tall phone); more scroll under a finger.
    GameObject& list = kit::Place(canvas, { "container", { 0, -170 }, { 960, 1000 }, kit::Anchor::Fill });
    list.AddComponent<platform::ScrollList>().spacing = kit::kTouchGap;

    auto& picker = canvas.AddComponent<AddUsers>();
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    // White captions on each of the three hues at more than 4.5:1.
    const Color white = Theme::OnPrimary;
    // The buttons leave room at the right for the scroll bar.
    // A name takes one line (cut with an ellipsis); the buttons grow with the text size.
    const float fontSize = 44 * kit::TextScale();
    const platform::Vec2 buttonSize { 920, std::max(150.0f, std::ceil(1.17f * fontSize) + 60) };
    picker.BlueUserButton = { .background = Color::Rgb(37, 99, 175), .text = white, .size = buttonSize, .fontSize = fontSize };
    picker.GreenUserButton = { .background = Color::Rgb(27, 122, 75), .text = white, .size = buttonSize, .fontSize = fontSize };
    picker.PurpleUserButton = { .background = Color::Rgb(111, 66, 160), .text = white, .size = buttonSize, .fontSize = fontSize };
    picker.container = list.GetRef();
    picker.search = search.Object().GetRef();
    // Beside the list when it holds more than it shows: where the shown part is in the whole.
    GameObject& bar = kit::AddImage(canvas, { .name = "ListScrollBar",
                                              .at = { 474, -170 },
                                              .size = { 12, 1000 },
                                              .tint = Theme::Border,
                                              .touches = kit::Touches::PassThrough,
                                              .anchor = kit::Anchor::Fill })
                          .Object();
    kit::AddImage(bar, { .name = "Thumb", .size = { 12, 200 }, .tint = Theme::TextMuted, .touches = kit::Touches::PassThrough });
    picker.scrollBar = bar.GetRef();
    // When the search finds nobody, the list says so.
    platform::Label& noMatch = kit::AddLabel(canvas, { .name = "NoMatch",
                                                       .text = AddUsers::NO_MATCH_TEXT,
                                                       .at = { 0, 230 },
                                                       .size = { 960, 140 },
                                                       .colour = Theme::TextMuted,
                                                       .align = TextAlign::Left,
                                                       .anchor = kit::Anchor::Top });
    noMatch.Object().SetActive(false);
    picker.noMatch = noMatch.Object().GetRef();

    kit::AddButton(canvas, { .name = "SignOut",
                             .text = "Sign out",
                             .key = "multiuser_sign_out_button",
                             .at = { 0, -800 },
                             .size = { 960, kTouchHeight },
                             .style = kit::ButtonStyle::Outlined,
                             .onClick = { Call("toConfirmation", nav, AskToSignOut) },
                             .anchor = kit::Anchor::Bottom });
    // The phone's back key: the only way back from here is signing out, so it asks the same question.
    kit::BindBack(canvas, Call("toConfirmation", nav, AskToSignOut));
}

} // namespace velquin
