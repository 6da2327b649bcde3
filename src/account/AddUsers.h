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
    /// A display name longer than this many characters is cut with an ellipsis on its button.
    static constexpr int MAX_LABEL_CHARACTERS = 26;

    /// The users to show: set by sign-in or by start-up routing.
    static UserList userList;

    UserButtonDesign BlueUserButton; ///< the three designs, used in turn
    UserButtonDesign GreenUserButton;
    UserButtonDesign PurpleUserButton;
    platform::ObjectRef container; ///< the scrolling list (ScrollList) that holds the user buttons
    platform::ObjectRef search;    ///< text input: filter text

    std::map<int, platform::ObjectRef> userToButtonMap;
    int numUsers { 0 };
    std::vector<UserButtonDesign> buttonFabs;

    /// Makes one user button of design `buttonFab` in `container`.
    void CreateUserButton(const UserButtonDesign& buttonFab, const User& user);
    /// The click of a user button: selects `user` when the pressed control is the user's button.
    void UserSelected(const User& user);

    void Awake() override;
    void Start() override;
    /// Shows the buttons the search text matches; a finger dragged on the list scrolls it.
    void Update() override;

private:
    void LayOut();

    std::vector<std::pair<User, platform::ObjectRef>> m_aButtons; ///< in list order
    bool m_bDragging { false };
    float m_dragY { 0 };
};

} // namespace velquin
