// Account state shared by every screen: the sign-in token, the user who plays, the account mode
// and the back target; and the one persistent screen object of that name. The object survives
// every screen change, starts the start-up resend of stored reports, and each frame switches the
// gem playground component on its own object off on the "Login" screen and on everywhere else.
//
// The gem playground plugs in here without this class knowing it: it adds its component to the
// persistent object and sets `gemPlayground` (see CreateObject), and it registers the hook that
// ClearGems() calls, held in `gemClearing`, so the hook goes with the object. Until it does, both
// do nothing. When the service refuses the adult's token, the object has the adult asked to sign
// in again (LoginRequest::AskToSignInAgain).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "account/User.h"
#include "foundation/SignedInAdult.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Subscription.h"

namespace velquin {

class PersistentVariables : public platform::Component {
public:
    /// Name of the persistent object.
    static constexpr const char* OBJECT_NAME = "PersistentVariables";

    /// The first live persistent object; a later one removes itself.
    static platform::Ref<PersistentVariables> instance;

    /// Access token of the signed-in adult; empty until a sign-in sets it. Never logged. It is
    /// SignedInAdult::token, where the layers below read it.
    static std::string& token;
    /// The user who plays: the adult in mode "user", the chosen child in mode "multi".
    static std::optional<User> current_user;
    /// The signed-in adult (also in mode "multi", where current_user is the child), for the
    /// signed-in bar; set by sign-in and by start-up routing when the record is stored.
    static std::optional<User> adult;
    /// "user", "multi", "demo", or empty after sign-out.
    static std::string mode;
    /// The screen back actions return to.
    static std::string prev_scene;

    /// Creates the persistent object with this component, unless one lives already; returns
    /// the live one. Every screen builder calls it (through AddSharedManagers), so the object
    /// exists whichever screen comes first.
    static PersistentVariables& CreateObject();

    /// Clears the gem playground's list of live gems (the hook the playground registered;
    /// nothing while none is).
    static void ClearGems();
    /// Registers what ClearGems() calls, in place of any earlier hook, until the subscription
    /// goes.
    static platform::Subscription ClearGemsWith(std::function<void()> clearGems);

    /// The gem playground component on this object, once the playground added one.
    platform::Ref<platform::Component> gemPlayground;
    /// The playground's ClearGems hook, held by the object the playground rides on.
    platform::Subscription gemClearing;

    /// The live object also listens for a token the service refused.
    void Awake() override;
    /// Sends the reports stored by earlier runs again (once per process).
    void Start() override;
    /// Enables `gemPlayground` on every screen but "Login", disables it there; asks the adult to
    /// sign in again once the screen allows it.
    void Update() override;

private:
    platform::Subscription m_tokenRefused; ///< the service refused the adult's token
    platform::Subscription m_chosenChild;  ///< the link asks it who was chosen to play
};

} // namespace velquin
