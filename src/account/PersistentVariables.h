// Account state shared by every screen: the sign-in token, the user who plays, the account mode
// and the back target; and the one persistent screen object of that name, which starts the
// start-up resend of stored reports. (Being built: the state and the persistent object.)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace velquin {

/// A Corvane user record; the JSON keys are the field names.
struct User {
    int id { 0 };
    std::string firstName;
    std::string lastName;
    std::string displayName;
    std::string username;
    std::string email;
    std::string profileImageURL;
    std::string accountType;
    std::string userClass;
    std::string organizationId;
    std::string schoolId;
    std::string createdAt;
    std::vector<int> children;
    std::vector<std::string> roles;
};

class PersistentVariables : public platform::Component {
public:
    /// The first live persistent object; a later one removes itself.
    static platform::Ref<PersistentVariables> instance;

    /// Access token of the signed-in adult; empty until a sign-in sets it. Never logged.
    static std::string token;
    /// The user who plays, when one is chosen.
    static std::optional<User> current_user;
    /// "user", "multi", "demo", or empty after sign-out.
    static std::string mode;
    /// The screen back actions return to.
    static std::string prev_scene;

    void Awake() override;
    /// Sends the reports stored by earlier runs again (once per process).
    void Start() override;
};

} // namespace velquin
