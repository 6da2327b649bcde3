// "MultiUser": who is playing today? A search field over the scrolling list of the children's
// buttons (blue, green, purple in turn), and sign-out at the bottom.
#include "account/AddUsers.h"
#include "account/ButtonHandlers.h"
#include "platform/engine/Engine.h"
#include "screens/AccountScreens.h"
#include "screens/AccountWidgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

using namespace account_widgets;
using platform::Color;
using platform::GameObject;
using platform::TextAlign;

void BuildMultiUser()
{
    AddSharedManagers();
    GameObject& canvas = platform::Engine::Get().CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    canvas.AddComponent<platform::Panel>(Theme::Background);
    AddBrandHeader(canvas);

    Localize(Theme::AddLabel(canvas, "Title", "Who is playing today?", { 0, 680 }, { 960, 150 }, Theme::TitleSize,
                             Theme::Text, TextAlign::Left, true),
             "multiuser_title_text");
    platform::TextInput& search = AddTextField(canvas, "search", "multiuser_search_label", "Find a child",
                                               "", 470, 960);
    search.maxLength = 64;

    // The list: room for six buttons; more scroll under a finger.
    GameObject& list = Theme::Place(canvas, "container", { 0, -170 }, { 960, 1000 });
    list.AddComponent<platform::ScrollList>().spacing = 20;

    auto& picker = canvas.AddComponent<AddUsers>();
    auto& handlers = canvas.AddComponent<ButtonHandlers>();
    const platform::Ref<ButtonHandlers> nav = handlers.GetRef<ButtonHandlers>();
    // White captions on each of the three hues at more than 4.5:1.
    const Color white = Theme::OnPrimary;
    picker.BlueUserButton = { .background = Color::Rgb(37, 99, 175), .text = white, .size = { 960, 150 } };
    picker.GreenUserButton = { .background = Color::Rgb(27, 122, 75), .text = white, .size = { 960, 150 } };
    picker.PurpleUserButton = { .background = Color::Rgb(111, 66, 160), .text = white, .size = { 960, 150 } };
    picker.container = list.GetRef();
    picker.search = search.Object().GetRef();

    const auto signOut = [nav] {
        if (auto* n = nav.Get()) {
            n->GetCurrentScene();
            n->toConfirmation();
        }
    };
    Bind(Localize(Theme::SecondaryButton(canvas, "SignOut", "Sign out", { 0, -800 }, { 960, kTouchHeight }),
                  "multiuser_sign_out_button"),
         "toConfirmation", signOut);
    // The phone's back key: the only way back from here is signing out, so it asks the same question.
    platform::Engine::Get().SetBackAction(canvas, signOut);
}

} // namespace velquin
