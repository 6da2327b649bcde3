#include "screens/LockMark.h"

#include "platform/engine/Routine.h"
#include "screens/ScreenKit.h"

namespace velquin::kit {

namespace {

/// Shows `marker` exactly while the button on this object is locked and not busy: a busy
/// button shows its spinner instead.
class ShowWhileLocked : public platform::Component {
public:
    platform::ObjectRef marker;

    void OnEnable() override
    {
        Follow();
        // Also after the frame's other updates: a lock set by one of them is drawn with its
        // padlock in the same frame, even on the last frame before a still screen sleeps.
        if (!IsRoutineRunning("FollowLock"))
            StartRoutine("FollowLock", AtEveryEndOfFrame());
    }
    void Update() override { Follow(); }

private:
    void Follow()
    {
        const auto* button = Object().GetComponent<platform::Button>();
        if (!button || !marker)
            return;
        const bool locked = !button->interactable && !button->busy;
        if (marker->ActiveSelf() != locked)
            marker->SetActive(locked);
    }
    platform::Routine AtEveryEndOfFrame()
    {
        for (;;) {
            co_await platform::EndOfAnyFrame();
            Follow();
        }
    }
};

} // namespace

platform::GameObject& AddLockMark(platform::Button& button, platform::Vec2 at, float size, LockPlace place)
{
    platform::GameObject& padlock = AddImage(button.Object(), { .name = "Lock", .sprite = place == LockPlace::Face ? "common/lock.svg" : "common/lock_badge.svg", .at = at, .size = { size, size }, .touches = Touches::PassThrough })
                                        .Object();
    padlock.SetActive(!button.interactable && !button.busy);
    button.Object().AddComponent<ShowWhileLocked>().marker = padlock.GetRef();
    return padlock;
}

} // namespace velquin::kit
