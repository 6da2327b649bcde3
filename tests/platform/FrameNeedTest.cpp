// What a still screen waits for between frames, on the virtual clock: the engine says when its
// next frame is due (timed calls, routines, tweens, input, pumps, physics), the host's pacing
// sleeps until then, and input on a watched socket or a wake from another thread ends the sleep.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/FramePacing.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/net/CurlHttp.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::Engine;
using platform::FrameNeed;
using platform::Routine;

class Owner : public platform::Component { };

// Asks again in every Update, with no delay given, so while it lives the next frame is due at once
// and not paced.
class Animator : public platform::Component {
public:
    void Update() override { Engine::Get().RequestFrame(); }
};

class SlowAnimator : public platform::Component {
public:
    // 0.05 s apart is 20 frames a second. Giving a period is what makes the need come back paced,
    // unlike the bare call in Animator.
    void Update() override { Engine::Get().RequestFrame(0.05); }
};

Routine WaitSeconds(double seconds) { co_await platform::Seconds(seconds); }
Routine WaitFrame() { co_await platform::NextFrame(); }
Routine WaitEndOfFrame() { co_await platform::EndOfFrame(); }
// Counts into the caller's variable through a reference held across every suspension, so that
// variable must outlive the routine. EndOfAnyFrame asks for no frame of its own, where EndOfFrame
// makes one due at once.
Routine FollowFrames(int& ends)
{
    for (;;) {
        co_await platform::EndOfAnyFrame();
        ++ends;
    }
}
Routine WaitUntilNever()
{
    // A local of the coroutine, so it stays alive while the routine is suspended. The condition
    // can only be polled, hence a frame every 0.05 s in the table rather than no frame at all.
    auto never = [] { return false; };
    co_await platform::Until(never);
}

// Each case sets something up on a fresh engine at time 1 and says when the next frame is due,
// relative to now (infinity: nothing is due).
struct NeedCase {
    const char* what;
    std::function<void(Engine&, Owner&)> setUp;
    // Seconds from the moment NextFrameNeed is asked, after setUp has returned; frames run inside
    // setUp are already behind it.
    double dueIn;
    bool paced;
};

TEST(FrameNeedTest, TheNextFrameIsDueWhenWhatTheScreenWaitsForIs)
{
    // Infinity, which is why the check below tells it apart with isinf.
    const double never = FrameNeed::kNever;
    const std::vector<NeedCase> cases = {
        { "nothing", [](Engine&, Owner&) {}, never, false },
        { "a timed call in 2 s", [](Engine&, Owner& o) { o.Invoke("Later", 2.0, [] {}); }, 2.0, false },
        { "the earlier of two timed calls", [](Engine&, Owner& o) {
             // The first call comes after 0.5 s and the 3 s period counts only from there, so 0.5
             // beats the 2.0 of the other call.
             o.Invoke("Later", 2.0, [] {});
             o.InvokeRepeating("Often", 0.5, 3.0, [] {});
         },
          0.5, false },
        { "a cancelled timed call", [](Engine&, Owner& o) {
             o.Invoke("Later", 2.0, [] {});
             o.CancelInvoke("Later");
         },
          never, false },
        { "a routine waiting 1.5 s", [](Engine&, Owner& o) { o.StartRoutine(WaitSeconds(1.5)); }, 1.5, false },
        { "a routine waiting for the next frame", [](Engine&, Owner& o) { o.StartRoutine(WaitFrame()); }, 0, false },
        { "a routine waiting for the end of a frame", [](Engine&, Owner& o) { o.StartRoutine(WaitEndOfFrame()); }, 0, false },
        { "a routine that follows the frames others run", [](Engine&, Owner& o) {
             // Static because the routine is still suspended, holding a reference to it, when this
             // lambda returns.
             static int s_ends = 0;
             o.StartRoutine(FollowFrames(s_ends));
         },
          never, false },
        { "a routine waiting for a condition", [](Engine&, Owner& o) { o.StartRoutine(WaitUntilNever()); }, 0.05, false },
        { "a fade", [](Engine& e, Owner& o) { e.FadeIn(o.Object(), 1.0); }, 0, false },
        { "a queued touch", [](Engine& e, Owner&) {
             platform::Touch touch;
             touch.position = { 10, 10 };
             e.QueueTouch(touch);
         },
          0, false },
        { "a screen change asked for", [](Engine& e, Owner&) { e.LoadScreen("FrameNeedTest.Empty"); }, 0, false },
        { "a component that animates in its Update", [](Engine& e, Owner&) {
             e.CreateObject("spinner").AddComponent<Animator>();
             // A component whose Start has not run makes a frame due by itself, as a later row
             // shows. This frame gets that out of the way, so the result comes from the request
             // made in Update.
             e.Frame(0); // starts it
             e.Frame(0); // its Update asks
         },
          0, false },
        { "a busy sign that asks for 20 frames a second", [](Engine& e, Owner&) {
             e.CreateObject("sign").AddComponent<SlowAnimator>();
             e.Frame(0);
             e.Frame(0);
         },
          0.05, true },
        { "a pump that says nothing of what it needs", [](Engine& e, Owner&) {
             static platform::HookHandle s_pump;
             // The need is read after this lambda returns, so the handle is kept in a static to
             // last until then.
             s_pump = e.AddPump([] {});
         },
          0, false },
        { "a pump that waits on a socket only", [](Engine& e, Owner&) {
             static platform::HookHandle s_pump;
             // The descriptor is only recorded here, as nothing sleeps on it in this test.
             // Watching a socket adds no due time, so the need stays at infinity.
             s_pump = e.AddPump([] {}, [](FrameNeed& need) { need.Watch(7); });
         },
          never, false },
        { "a component added, its Start not yet run", [](Engine& e, Owner&) { e.CreateObject("new").AddComponent<Owner>(); }, 0, false },
        { "a moving body", [](Engine& e, Owner&) {
             auto& gem = e.CreateObject("gem");
             gem.GetLayout().size = { 100, 100 };
             // Without gravity the set velocity is the only thing that moves the body.
             gem.AddComponent<platform::Rigidbody2D>(platform::BodyDef { .gravityScale = 0 }).SetVelocity({ 1, 0 });
         },
          0, false },
        { "an ambient moving body", [](Engine& e, Owner&) {
             auto& gem = e.CreateObject("gem");
             gem.GetLayout().size = { 100, 100 };
             // The same body as in the row above but marked ambient: its motion is then drawn at
             // the slower kAmbientPeriod and counts as paced, instead of asking for a frame at
             // once.
             gem.AddComponent<platform::Rigidbody2D>(platform::BodyDef { .gravityScale = 0, .ambient = true })
                 .SetVelocity({ 1, 0 });
             e.Frame(0); // starts it
         },
          platform::Physics2D::kAmbientPeriod, true },
        { "a static body", [](Engine& e, Owner&) {
             auto& wall = e.CreateObject("wall");
             wall.GetLayout().size = { 100, 100 };
             wall.AddComponent<platform::Rigidbody2D>(platform::BodyDef { .type = platform::BodyType::Static });
             // Until the wall has started, its pending Start would make a frame due and hide that
             // a static body needs none.
             e.Frame(0); // starts it
         },
          never, false },
    };
    // Registered before the loop because the screen change row loads it by this name.
    Engine::RegisterScreen("FrameNeedTest.Empty", [] {});
    for (const NeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TestEngine t;
        Owner& owner = t.engine().CreateObject("owner").AddComponent<Owner>();
        // Moves the clock off zero, so an absolute time can't pass for a relative one: a call in 2
        // s must give need.at of 3, and 3 - 1 = 2. It also gets the owner's own Start done.
        t.Run(1.0);
        c.setUp(t.engine(), owner);
        const FrameNeed need = t.engine().NextFrameNeed();
        const double dueIn = need.at - t.engine().Time();
        // Infinity minus infinity is not a number, so a tolerance can't compare the two; the
        // endless cases are checked on need.at itself.
        if (std::isinf(c.dueIn))
            EXPECT_TRUE(std::isinf(need.at)) << "due in " << dueIn;
        else
            EXPECT_NEAR(dueIn, c.dueIn, 1e-9);
        EXPECT_EQ(need.paced, c.paced);
    }
}

// The host's loop on the virtual clock: each frame lasts the period the pacing gives.
struct PacedRun {
    testing::TestEngine& t;
    int frames { 0 };
    // Stops at the first frame that reaches the given time, within 1e-9 for rounding. The last
    // sleep isn't shortened to fit, so the clock may end up past it.
    void Until(double time)
    {
        while (t.engine().Time() < time - 1e-9) {
            const FrameNeed need = t.engine().NextFrameNeed();
            // Both flags are false, so only the engine's need and the longest sleep decide the
            // period.
            t.Frame(host::NextFramePeriod(need, t.engine().Time(), false, false));
            ++frames;
        }
    }
};

TEST(FrameNeedTest, ARoutineThatFollowsFramesResumesAtTheEndOfEachFrameThatRuns)
{
    testing::TestEngine t;
    Owner& owner = t.engine().CreateObject("owner").AddComponent<Owner>();
    int ends = 0;
    // Started before the first frame, so that frame's end counts too: three frames give three.
    owner.StartRoutine(FollowFrames(ends));
    t.Frame(0.05);
    t.Frame(0.05);
    t.Frame(0.05);
    EXPECT_EQ(ends, 3);
}

TEST(FrameNeedTest, AStillScreenSleepsUntilATimedCallAndRunsItOnTime)
{
    testing::TestEngine t;
    Owner& owner = t.engine().CreateObject("owner").AddComponent<Owner>();
    // Runs the owner's Start first; otherwise the loop would begin with a frame that is due for
    // that reason.
    t.Frame(0);
    std::vector<double> firedAt;
    owner.Invoke("Later", 1.9, [&] { firedAt.push_back(Engine::Get().Time()); });
    PacedRun run { t };
    run.Until(3.0);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_NEAR(firedAt[0], 1.9, 1e-9); // not a sleep past it
    // A few frames a second, not sixty.
    EXPECT_LE(run.frames, 3 * 5);
}

TEST(FrameNeedTest, TheFullRateHoldsWhileThePictureMovesForAReasonTheEngineCannotSee)
{
    FrameNeed need;
    // With nothing due, either flag alone brings the full rate; with neither, the host sleeps its
    // longest.
    EXPECT_DOUBLE_EQ(host::NextFramePeriod(need, 0, true, false), host::kFramePeriod);
    EXPECT_DOUBLE_EQ(host::NextFramePeriod(need, 0, false, true), host::kFramePeriod);
    EXPECT_DOUBLE_EQ(host::NextFramePeriod(need, 0, false, false), host::kLongestSleep);
    // A paced need keeps its own slower rate even with the first flag set.
    need.PacedAt(0.04);
    EXPECT_DOUBLE_EQ(host::NextFramePeriod(need, 0, true, false), 0.04);
    // An unpaced need that comes sooner ends the pacing, and the period is then held at
    // kFramePeriod instead of dropping to 0.001 s.
    need.At(0.001);
    EXPECT_DOUBLE_EQ(host::NextFramePeriod(need, 0, false, false), host::kFramePeriod);
}

// The host sleeps in CurlHttp::Sleep on the sockets the engine watches.
TEST(FrameNeedTest, InputOnAWatchedSocketOrAWakeEndsTheHostsSleep)
{
    testing::TestEngine t;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The test reads and watches fds[0] and writes to fds[1]. The handle is a local that lasts
    // through both sleeps.
    platform::HookHandle pump = t.engine().AddPump([] {}, [&](FrameNeed& need) { need.Watch(fds[0]); });
    const FrameNeed need = t.engine().NextFrameNeed();
    ASSERT_EQ(need.fds, std::vector<int> { fds[0] });
    auto& http = platform::CurlHttp::Instance();
    using Clock = std::chrono::steady_clock;
    struct Wakes {
        const char* what;
        std::function<void()> from;
    };
    const Wakes wakes[] = {
        { "a line on the socket", [&] { ASSERT_EQ(write(fds[1], "HR:72\n", 6), 6); } },
        { "a wake from another thread", [] { platform::CurlHttp::Wake(); } },
    };
    for (const auto& wake : wakes) {
        SCOPED_TRACE(wake.what);
        const auto started = Clock::now();
        std::thread other([&] {
            // Gives the main thread time to enter Sleep, so the wake normally meets a sleep
            // already under way.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            wake.from();
        });
        http.Sleep(60, need.fds);
        other.join();
        // Far below the 60 s asked for: the wake ended it.
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
        char buffer[16];
        // Bytes left unread would keep the socket readable and end the next sleep at once, whether
        // or not Wake works. MSG_DONTWAIT makes recv fail on an empty socket, which ends the loop
        // instead of blocking.
        while (recv(fds[0], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
    close(fds[0]);
    close(fds[1]);
}

} // namespace
} // namespace velquin
