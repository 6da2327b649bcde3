/*
 * Keeps account state in statics and runs one object that outlives screen changes to act on it.
 * The first object to wake claims the instance and takes the subscriptions; a later one destroys
 * itself before taking any. From then on Update polls the active screen each frame, both to switch
 * the gem component and to open a held-back sign-in dialog.
 */
#include "account/PersistentVariables.h"

#include "account/LoginRequest.h"
#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RegistrationSlot.h"
#include "platform/engine/StaticReset.h"
#include "reporting/ReportResender.h"

namespace velquin {

// An alias of the string in SignedInAdult, so the reset below leaves it out.
std::string& PersistentVariables::token = SignedInAdult::token;
std::optional<User> PersistentVariables::current_user;
std::optional<User> PersistentVariables::adult;
std::string PersistentVariables::mode;
std::string PersistentVariables::prev_scene;
platform::Ref<PersistentVariables> PersistentVariables::instance;

namespace {
platform::RegistrationSlot<void()> s_clearGems;

platform::StaticReset s_reset([] {
    PersistentVariables::current_user.reset();
    PersistentVariables::adult.reset();
    PersistentVariables::mode.clear();
    PersistentVariables::prev_scene.clear();
    PersistentVariables::instance = {};
    s_clearGems.Reset();
});
} // namespace

PersistentVariables& PersistentVariables::CreateObject()
{
    if (auto* live = instance.Get())
        return *live;
    auto& object = platform::Engine::Get().CreateObject(OBJECT_NAME);
    return object.AddComponent<PersistentVariables>();
}

void PersistentVariables::ClearGems()
{
    if (const auto clearGems = s_clearGems.Get())
        clearGems();
}

platform::Subscription PersistentVariables::ClearGemsWith(std::function<void()> clearGems)
{
    return s_clearGems.Register(std::move(clearGems));
}

void PersistentVariables::Awake()
{
    // Returning here keeps a duplicate from subscribing a second time to the refused token and the
    // chosen child.
    if (instance && instance.Get() != this) {
        platform::Engine::Get().Destroy(Object());
        return;
    }
    instance = GetRef<PersistentVariables>();
    platform::Engine::Get().MarkPersistent(Object());
    m_tokenRefused = SignedInAdult::OnTokenRefused([] { LoginRequest::AskToSignInAgain(); });
    // The user is read when the question is asked, not captured now, so a later choice is seen;
    // with no user the answer is nullopt.
    m_chosenChild = Messaging::ChosenChildFrom(
        []() -> std::optional<std::int32_t> { return current_user ? std::optional(current_user->id) : std::nullopt; });
}

void PersistentVariables::Start()
{
    // Keeps a duplicate that is on its way out from starting the resend.
    if (instance.Get() == this)
        ReportResender::ResendAtStartUp();
}

void PersistentVariables::Update()
{
    if (auto* playground = gemPlayground.Get())
        playground->SetEnabled(platform::Screens::ActiveName() != Utils::LoginScene);
    LoginRequest::AskToSignInAgainWhenAllowed();
}

} // namespace velquin
