// The child picker ("MultiUser"): one button per child the adult supervises, in the three
// coloured designs in turn (blue, green, purple), in a scrolling list, with a search field that
// filters by display name. Choosing a child makes it the user who plays and opens the app
// chooser.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "account/UserList.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Types.h"

namespace velquin {

/// One of the coloured designs of a user button (the screen's templates).
struct UserButtonDesign {
    platform::Color background {};
    platform::Color text {};
    platform::Vec2 size { 860, 150 };
    float fontSize { 44 };
};

class AddUsers : public platform::Component {
public:
    /// What the list says when the search finds nobody ("%s": the search text).
    static constexpr const char* NO_MATCH_TEXT = "No child matches \"%s\".";

    /// The users to show: set by sign-in or by start-up routing.
    static UserList userList;

    UserButtonDesign BlueUserButton; ///< the three designs, used in turn
    UserButtonDesign GreenUserButton;
    UserButtonDesign PurpleUserButton;
    platform::ObjectRef container; ///< the scrolling list (ScrollList) that holds the user buttons
    platform::ObjectRef search;    ///< text input: filter text
    platform::ObjectRef noMatch;   ///< label: shown when the search finds nobody
    platform::ObjectRef scrollBar; ///< a track beside the list, its first child the thumb; shown when the list scrolls

    std::map<int, platform::ObjectRef> userToButtonMap;
    int numUsers { 0 };
    std::vector<UserButtonDesign> buttonFabs;

    /// Makes one user button of design `buttonFab` in `container`.
    void CreateUserButton(const UserButtonDesign& buttonFab, const User& user);
    /// The click of a user button: selects `user` when the pressed control is the user's button.
    void UserSelected(const User& user);

    void Awake() override;
    void Start() override;
    /// Shows the buttons the search text matches (letter case folded as Unicode folds it); a
    /// finger dragged on the list scrolls it.
    void Update() override;

    /// `text` with its letter case folded and its accents composed, for comparing names.
    static std::string Folded(const std::string& text);

private:
    void LayOut();
    void ShowNoMatch(bool show, const std::string& searchText);
    /// `content` and `height`: the list's and its area's heights; `offset`: how far it scrolled.
    void ShowScrollBar(float content, float height, float offset);

    std::vector<std::pair<User, platform::ObjectRef>> m_aButtons; ///< in list order
    bool m_bDragging { false };
    float m_dragY { 0 };
};

} // namespace velquin
