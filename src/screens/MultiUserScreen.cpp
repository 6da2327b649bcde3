// "MultiUser": who is playing today? A search field over the scrolling list of the children's
// buttons (blue, green, purple in turn), and sign-out at the bottom.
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
                            .weight = kit::Weight::Bold });
    platform::TextInput& search = AddTextField(canvas, { .name = "search",
                                                         .caption = "Find a child",
                                                         .key = "multiuser_search_label",
                                                         .y = 470,
                                                         .width = 960,
                                                         .maxLength = 64 });

    // The list: room for six buttons; more scroll under a finger.
    GameObject& list = kit::Place(canvas, { "container", { 0, -170 }, { 960, 1000 } });
    list.AddComponent<platform::ScrollList>().spacing = 20;

    auto& picker = canvas.AddComponent<AddUsers>();
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    // White captions on each of the three hues at more than 4.5:1.
    const Color white = Theme::OnPrimary;
    picker.BlueUserButton = { .background = Color::Rgb(37, 99, 175), .text = white, .size = { 960, 150 } };
    picker.GreenUserButton = { .background = Color::Rgb(27, 122, 75), .text = white, .size = { 960, 150 } };
    picker.PurpleUserButton = { .background = Color::Rgb(111, 66, 160), .text = white, .size = { 960, 150 } };
    picker.container = list.GetRef();
    picker.search = search.Object().GetRef();

    kit::AddButton(canvas, { .name = "SignOut",
                             .text = "Sign out",
                             .key = "multiuser_sign_out_button",
                             .at = { 0, -800 },
                             .size = { 960, kTouchHeight },
                             .style = kit::ButtonStyle::Outlined,
                             .onClick = { Call("toConfirmation", nav, AskToSignOut) } });
    // The phone's back key: the only way back from here is signing out, so it asks the same question.
    kit::BindBack(canvas, Call("toConfirmation", nav, AskToSignOut));
}

} // namespace velquin
