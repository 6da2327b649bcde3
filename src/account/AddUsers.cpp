/*
 * Fills the child picker with buttons and keeps them filtered and scrolled. Start stores the
 * static userList in the preferences and makes one button per child. From then on each Update
 * first turns finger movement into a scroll offset and then calls LayOut, which filters the
 * buttons by the search text, hands the matching ones to the ScrollList, and sets the "no match"
 * label and the scroll bar from the result. A click ends in UserSelected, which passes the choice
 * on through PersistentVariables and Utils before the intro screen loads.
 */
#include "account/AddUsers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <utf8proc.h>

#include "account/ChooseInitialScene.h"
#include "account/PersistentVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"
#include "platform/store/Preferences.h"

namespace velquin {

UserList AddUsers::userList;

namespace {
platform::StaticReset s_reset([] { AddUsers::userList = {}; });

// The fallback for text that utf8proc refuses. The lambda takes an unsigned char because
// std::tolower is undefined for negative values, which bytes above 127 can be as plain char.
std::string AsciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Both the search text and the display names go through here, so they compare equal whatever their
// case or accent encoding: "Straße" and "STRASSE" both give "strasse", and "e" followed by a
// combining acute becomes the single letter "é". The length is passed explicitly, so the text
// needs no terminating zero.
std::string AddUsers::Folded(const std::string& text)
{
    utf8proc_uint8_t* folded = nullptr;
    // utf8proc_map allocates the result with malloc and leaves it to the caller, hence std::free
    // on both paths. A negative length is an error code; folded may then still be null, which free
    // accepts.
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &folded, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    if (length < 0) {
        // Not UTF-8 (a name from the service should be): ASCII letters still fold.
        std::free(folded);
        return AsciiLower(text);
    }
    std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    std::free(folded);
    return result;
}

// The mode is set to "multi" only when the stored child count is not 0; otherwise the mode stays
// as it was.
void AddUsers::Awake()
{
    if (platform::Preferences::Current().GetInt(ChooseInitialScene::NUM_USERS_KEY, 0) == 0)
        Shared::Warn("Only 1 user in the Add Users script. Ignoring.");
    else
        PersistentVariables::mode = "multi";
}

// Storing the list first lets start-up routing restore it on a later run, since Route reads the
// same key.
void AddUsers::Start()
{
    auto& prefs = platform::Preferences::Current();
    prefs.SetString(ChooseInitialScene::MULTI_USER_LIST_KEY, userList.ToJson());
    buttonFabs = { BlueUserButton, GreenUserButton, PurpleUserButton };
    userToButtonMap.clear();
    numUsers = prefs.GetInt(ChooseInitialScene::NUM_USERS_KEY, 0);
    // The count comes from the preferences and the list from memory, so the loop stops at the
    // smaller of the two. The designs repeat every three: child 0 is blue, 1 green, 2 purple and 3
    // blue again.
    for (int i = 0; i < numUsers && i < static_cast<int>(userList.users.size()); ++i)
        CreateUserButton(buttonFabs[static_cast<std::size_t>(i % 3)], userList.users[static_cast<std::size_t>(i)]);
    LayOut();
}

// The button object is named after the child's display name, which UserSelected later compares
// with the selected control. Without a container nothing is made.
void AddUsers::CreateUserButton(const UserButtonDesign& buttonFab, const User& user)
{
    if (!container)
        return;
    platform::GameObject& button = container->CreateChild(user.displayName);
    button.GetLayout().size = buttonFab.size;
    button.GetLayout().scale = { 1, 1, 1 };
    button.AddComponent<platform::Panel>(buttonFab.background, 28);
    auto& click = button.AddComponent<platform::Button>();
    platform::GameObject& text = button.CreateChild("Text");
    // The margins keep the text off the edges: the default 860 by 150 button leaves 780 by 90 for
    // the label.
    text.GetLayout().size = { buttonFab.size.x - 80, buttonFab.size.y - 60 };
    auto& label = text.AddComponent<platform::Label>(user.displayName, buttonFab.fontSize);
    label.color = buttonFab.text;
    label.bold = true;
    label.wrap = false;
    label.ellipsis = true; // cut where the button ends, whatever the letters' widths
    // The handler holds a Ref and not a bare this, so a click that arrives after the picker is
    // gone does nothing. The user is captured by value, so it does not depend on the caller's
    // object.
    const platform::Ref<AddUsers> self = GetRef<AddUsers>();
    click.onClick.Add("UserSelected", [self, user] {
        if (auto* picker = self.Get())
            picker->UserSelected(user);
    });
    userToButtonMap[user.id] = button.GetRef();
    m_aButtons.emplace_back(user, button.GetRef());
}

// The user comes from the click's own copy, so two children with the same display name still keep
// their own ids. With no selected control the click is ignored.
void AddUsers::UserSelected(const User& user)
{
    platform::GameObject* selected = platform::Engine::Get().SelectedControl().Get();
    if (!selected)
        return;
    if (selected->Name() == user.displayName) {
        PersistentVariables::current_user = user;
        Utils::CurrentUserId = user.id;
    }
    PersistentVariables::ClearGems();
    PersistentVariables::prev_scene = platform::Screens::ActiveName();
    platform::Screens::Load(ChooseInitialScene::IntroScene());
}

// A drag must begin inside the list but goes on when the finger leaves it, until a touch ends or
// is cancelled. Each move adds only the distance since the last one: from y 400 to 430 the offset
// grows by 30. LayOut runs every frame, so typed search text takes effect without a change event.
void AddUsers::Update()
{
    if (container) {
        const platform::Rect area = container->WorldRect();
        auto* list = container->GetComponent<platform::ScrollList>();
        for (const auto& touch : platform::Input::Touches()) {
            const bool inside = area.Contains(touch.position);
            if (touch.phase == platform::TouchPhase::Began && inside) {
                m_bDragging = true;
                m_dragY = touch.position.y;
            } else if (touch.phase == platform::TouchPhase::Moved && m_bDragging && list) {
                list->offset += touch.position.y - m_dragY;
                m_dragY = touch.position.y;
            } else if (touch.phase == platform::TouchPhase::Ended || touch.phase == platform::TouchPhase::Canceled) {
                m_bDragging = false;
            }
        }
    }
    LayOut();
}

// An empty or absent search field matches every child. Hiding is done here for the buttons that do
// not match; the matching ones are left to the list's Arrange.
void AddUsers::LayOut()
{
    if (!container)
        return;
    const auto* input = search ? search->GetComponent<platform::TextInput>() : nullptr;
    const std::string searchText = input ? Folded(input->text) : std::string {};
    auto matches = [&](const User& user) {
        return searchText.empty() || Folded(user.displayName).find(searchText) != std::string::npos;
    };
    auto* list = container->GetComponent<platform::ScrollList>();
    if (!list)
        return;
    // The matching buttons one below the other from the list's top, scrolled by the offset; the
    // list hides a button outside its area (it does not clip).
    list->rows.clear();
    for (const auto& [user, button] : m_aButtons) {
        // A button object may have been destroyed since it was made; its reference is then empty.
        if (!button)
            continue;
        if (matches(user))
            list->rows.push_back(button);
        else if (button->ActiveSelf())
            button->SetActive(false);
    }
    list->Arrange();
    const float height = container->GetLayout().size.y;
    // The label needs both a search text and at least one button, so an empty picker does not
    // claim that a search failed. It gets the text as typed, not the folded form.
    ShowNoMatch(list->rows.empty() && !searchText.empty() && !m_aButtons.empty(), input ? input->text : std::string {});
    ShowScrollBar(list->Content(), height, list->offset);
}

void AddUsers::ShowNoMatch(bool show, const std::string& searchText)
{
    platform::GameObject* label = noMatch.Get();
    if (!label)
        return;
    if (label->ActiveSelf() != show)
        label->SetActive(show);
    if (!show)
        return;
    // Only the first "%s" is replaced, and a translation without one is shown unchanged. The
    // comparison below avoids setting the same text again on every frame.
    std::string text = LocalizationManager::Localized("multiuser_no_match_text", NO_MATCH_TEXT);
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, searchText);
    if (auto* l = label->GetComponentInChildren<platform::Label>(); l && l->text != text)
        l->SetText(text);
}

// With a track and area of 600 and content of 1200, the thumb is 300 long and can travel 300. At
// offset 0 its centre lies at 150, at offset 300 (half of the 600 that can scroll) at 0, and at
// offset 600 at -150.
void AddUsers::ShowScrollBar(float content, float height, float offset)
{
    platform::GameObject* bar = scrollBar.Get();
    if (!bar)
        return;
    // The half unit of slack keeps rounding in the heights from showing a bar for a list that just
    // fits.
    const bool scrolls = content > height + 0.5f;
    if (bar->ActiveSelf() != scrolls)
        bar->SetActive(scrolls);
    if (!scrolls || bar->ChildCount() == 0)
        return;
    // The thumb's length is the shown share of the list, its place the scrolled share.
    platform::GameObject& thumb = *bar->Children().front();
    const float track = bar->GetLayout().size.y;
    // The thumb is at least 60 long, so it stays visible beside a long list: 600 * 600 / 12000
    // would give only 30.
    const float length = std::max(track * height / content, 60.0f);
    const float travel = track - length;
    const float share = content > height ? offset / (content - height) : 0;
    thumb.GetLayout().size = { bar->GetLayout().size.x, length };
    thumb.GetLayout().position = { 0, track / 2 - length / 2 - travel * std::clamp(share, 0.0f, 1.0f) };
}

} // namespace velquin
