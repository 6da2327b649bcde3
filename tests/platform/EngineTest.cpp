// The engine's contracts: timed calls, routines, the frame order, screens, lifecycle, tweens
// and touches, all on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

using namespace velquin::platform;
using velquin::testing::TestEngine;

namespace {

// Records what the engine calls, in order, into a shared journal.
class Probe : public Component {
public:
    // The journal is not owned and must outlive the probe, because OnDestroy still writes to it
    // when the engine is taken down.
    explicit Probe(std::vector<std::string>* journal, std::string tag = "p") : m_journal(journal), m_tag(std::move(tag)) { }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override
    {
        // Each update is counted, but only the first goes into the journal, so that the expected
        // lists do not depend on how many frames ran.
        ++updates;
        if (updates == 1)
            Note("Update");
    }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    int updates { 0 };

private:
    // An entry reads tag, dot, event, for example first.OnDestroy; the tag tells apart probes that
    // share a journal.
    void Note(const std::string& what) { m_journal->push_back(m_tag + "." + what); }
    std::vector<std::string>* m_journal;
    std::string m_tag;
};

class Host : public Component { };

struct EngineTest : ::testing::Test {
    // Before the engine: its objects' OnDestroy writes here when the harness resets.
    std::vector<std::string> journal;
    TestEngine t;
    Host& MakeHost(const std::string& name = "host") { return t.engine().CreateObject(name).AddComponent<Host>(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Timed calls

TEST_F(EngineTest, SchedulingANameTwiceLeavesTwoPendingCalls)
{
    Host& host = MakeHost();
    int calls = 0;
    // A second call with the same name does not replace the first; both are due at 1.0, and Run
    // includes that moment.
    host.Invoke("Ping", 1.0, [&] { ++calls; });
    host.Invoke("Ping", 1.0, [&] { ++calls; });
    t.Run(1.0);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(host.IsInvoking("Ping"));
}

TEST_F(EngineTest, CancellingANameRemovesOneShotAndRepeatingCallsAlike)
{
    Host& host = MakeHost();
    int ping = 0, other = 0;
    host.Invoke("Ping", 0.5, [&] { ++ping; });
    // Due at 0.25, 0.5 and so on. At 0.25 only this one has run, so the cancel below must remove
    // both its next call and the one-shot due at 0.5; otherwise ping would go past 1.
    host.InvokeRepeating("Ping", 0.25, 0.25, [&] { ++ping; });
    host.Invoke("Other", 0.5, [&] { ++other; });
    t.Run(0.25);
    EXPECT_EQ(ping, 1); // the repeating call ran once
    host.CancelInvoke("Ping");
    EXPECT_FALSE(host.IsInvoking("Ping"));
    EXPECT_TRUE(host.IsInvoking("Other"));
    t.Run(2.0);
    EXPECT_EQ(ping, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(EngineTest, ACallIsDueAtScheduleTimePlusDelayAndRepeatsByPeriod)
{
    Host& host = MakeHost();
    std::vector<double> at;
    host.InvokeRepeating("Tick", 1.0, 0.5, [&] { at.push_back(t.engine().Time()); });
    t.Run(2.0);
    // The first call comes after the delay, the later ones a period apart. Exact comparison works
    // because these times and the frame step of 1/64 s have exact binary values.
    EXPECT_EQ(at, (std::vector<double> { 1.0, 1.5, 2.0 }));
}

namespace {
// Schedules a zero-delay call from its Update, once.
class ZeroDelay : public Component {
public:
    std::vector<std::string>* journal { nullptr };
    bool scheduleFromCall { false };
    void Update() override
    {
        if (m_done)
            return;
        m_done = true;
        Invoke("Now", 0.0, [this] {
            journal->push_back("call@" + std::to_string(Engine::Get().FrameCount()));
            // Schedules from inside the timed-call phase. The new call must wait for the next
            // frame's phase, or a call that keeps scheduling itself with no delay would never let
            // the frame end.
            if (scheduleFromCall)
                Invoke("Later", 0.0, [this] { journal->push_back("nested@" + std::to_string(Engine::Get().FrameCount())); });
        });
    }

private:
    bool m_done { false };
};
} // namespace

TEST_F(EngineTest, AZeroDelayRunsAtTheNextTimedCallPhase)
{
    auto& probe = t.engine().CreateObject("z").AddComponent<ZeroDelay>();
    probe.journal = &journal;
    probe.scheduleFromCall = true;
    t.Frame(); // frame 1: Start, then Update schedules; the timed-call phase of the same frame runs it
    t.Frame(); // frame 2: the call scheduled inside the timed-call phase waited until now
    t.Frame();
    EXPECT_EQ(journal, (std::vector<std::string> { "call@1", "nested@2" }));
}

// ---------------------------------------------------------------------------------------------
// Routines

namespace {
// The routine holds on to the pointer while it waits, so the vector must outlive it. The time
// noted is that of the frame that resumed it, not the time asked for.
Routine WaitThenNote(double seconds, std::vector<double>* at)
{
    co_await Seconds(seconds);
    at->push_back(Engine::Get().Time());
}

Routine Child(std::vector<std::string>* journal)
{
    journal->push_back("child starts");
    co_await Seconds(0.5);
    journal->push_back("child ends");
}

Routine Parent(std::vector<std::string>* journal)
{
    journal->push_back("parent starts");
    co_await Child(journal);
    journal->push_back("parent resumes @" + std::to_string(Engine::Get().Time()));
}

// Counts before it waits, so the count is 1 as soon as the routine is started; it ends only when
// it is stopped or its host goes.
Routine Forever(int* ticks)
{
    for (;;) {
        ++*ticks;
        co_await NextFrame();
    }
}

Routine Phases(std::vector<std::string>* journal)
{
    co_await EndOfFrame();
    journal->push_back("end of frame " + std::to_string(Engine::Get().FrameCount()));
    co_await FixedStep();
    journal->push_back("fixed step " + std::to_string(Engine::Get().FixedStepCount()));
    bool flag = false;
    Engine::Get().CreateObject("flagger"); // unrelated work in between
    // The assignment yields true, so the condition holds the first time it is tested. Capturing
    // flag by reference works because a routine's locals stay alive while it waits.
    auto setFlag = [&flag] { return flag = true; };
    co_await Until(setFlag);
    journal->push_back("until");
}
} // namespace

TEST_F(EngineTest, AWaitOfTSecondsResumesAtTheFirstFrameAtOrAfterT)
{
    Host& host = MakeHost();
    std::vector<double> at;
    host.StartRoutine(WaitThenNote(0.5, &at));  // 0.5 is a multiple of 1/64: resumes at exactly 0.5
    host.StartRoutine(WaitThenNote(0.51, &at)); // not a multiple: the next frame after it
    t.Run(1.0);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_DOUBLE_EQ(at[0], 0.5);
    // With 64 frames a second, 0.51 s is 32.64 frames, so the routine resumes at frame 33: 33/64 =
    // 0.515625.
    EXPECT_DOUBLE_EQ(at[1], 0.515625);
}

TEST_F(EngineTest, ANestedRoutineResumesItsParentWhenItEnds)
{
    Host& host = MakeHost();
    host.StartRoutine(Parent(&journal));
    EXPECT_EQ(journal, (std::vector<std::string> { "parent starts", "child starts" })); // runs at once
    t.Run(1.0);
    // The child ends and the parent resumes at the same engine time, 0.5. Both sides go through
    // to_string, so the digits match.
    EXPECT_EQ(journal, (std::vector<std::string> { "parent starts", "child starts", "child ends",
                                                   "parent resumes @" + std::to_string(0.5) }));
}

TEST_F(EngineTest, EndOfFrameFixedStepAndUntilWaits)
{
    Host& host = MakeHost();
    t.Frame(); // frame 1
    host.StartRoutine(Phases(&journal));
    t.Frame(0.01); // frame 2: end of frame; no fixed step yet (0.01 + 1/64 < 0.02 ... accumulates)
    t.Frame(0.01); // frame 3: 0.035 accumulated -> a fixed step
    t.Frame(0.01); // frame 4: until
    // StartRoutine runs the routine up to its first wait, so the end of frame 2 resumes it. The
    // four frames add up to 1/64 + 3 × 0.01 = 0.045625 s, which holds two steps of 0.02 s; the
    // second is the one noted.
    EXPECT_EQ(journal, (std::vector<std::string> { "end of frame 2", "fixed step 2", "until" }));
}

TEST_F(EngineTest, StoppingRoutinesByNameLeavesOthersRunning)
{
    Host& host = MakeHost();
    int a = 0, b = 0;
    host.StartRoutine("Spin", Forever(&a));
    host.StartRoutine("Spin", Forever(&a));
    host.StartRoutine("Keep", Forever(&b));
    t.Frame();
    EXPECT_TRUE(host.IsRoutineRunning("Spin"));
    // The name stands for both Spin routines, and both must stop: they share a, so one left
    // running would raise it.
    host.StopRoutine("Spin");
    EXPECT_FALSE(host.IsRoutineRunning("Spin"));
    const int before = a;
    t.Run(0.25);
    EXPECT_EQ(a, before);
    EXPECT_TRUE(host.IsRoutineRunning("Keep"));
    EXPECT_GT(b, 10);
}

TEST_F(EngineTest, DestroyingAnObjectStopsItsTimedCallsAndRoutines)
{
    Host& host = MakeHost();
    int calls = 0, ticks = 0;
    host.Invoke("Late", 0.5, [&] { ++calls; });
    host.InvokeRepeating("Often", 0.0, 0.1, [&] { ++calls; });
    host.StartRoutine(Forever(&ticks));
    t.Frame();
    const int callsBefore = calls, ticksBefore = ticks;
    Ref<Host> ref = host.GetRef<Host>();
    t.engine().Destroy(host.Object());
    EXPECT_TRUE(ref); // destruction waits for the end of the frame
    t.Frame();
    EXPECT_FALSE(ref);
    t.Run(1.0);
    // Often is next due at about 0.1, later than the frame that destroys the host, and Late at
    // 0.5, so neither may add to the count.
    EXPECT_EQ(calls, callsBefore);
    EXPECT_EQ(ticks, ticksBefore + 1); // resumed once more in the frame that destroyed it, then never
}

// ---------------------------------------------------------------------------------------------
// Screens and lifecycle

namespace {
// The screen builders are plain functions without access to the fixture, so they reach the journal
// through this pointer. A test has to set it before it loads one of these screens and clear it at
// the end, because the journal goes away with the fixture.
std::vector<std::string>* g_journal = nullptr;

void BuildFirst()
{
    auto& button = Engine::Get().CreateObject("Go").AddComponent<Button>();
    button.onClick.Add("Go", [] {
        // Only asks for the change: the next line still sees the old screen, and the handler can
        // finish before its own button is destroyed.
        Engine::Get().LoadScreen("engine-test-second");
        g_journal->push_back("handler sees " + Engine::Get().ActiveScreen());
    });
    Engine::Get().CreateObject("First").AddComponent<Probe>(g_journal, "first");
}

void BuildSecond() { Engine::Get().CreateObject("Second").AddComponent<Probe>(g_journal, "second"); }

const velquin::testing::TestScreen s_first("engine-test-first", BuildFirst);
const velquin::testing::TestScreen s_second("engine-test-second", BuildSecond);
} // namespace

TEST_F(EngineTest, AScreenChangeAskedForInAClickHappensAtTheEndOfThatFrame)
{
    g_journal = &journal;
    t.LoadScreen("engine-test-first");
    auto& keeper = t.engine().CreateObject("Keeper");
    keeper.AddComponent<Probe>(&journal, "keeper");
    t.engine().MarkPersistent(keeper);
    // Lets the keeper get through Start and its first Update, so that later updates add nothing to
    // the journal and the click's events stand alone.
    t.Frame();
    journal.clear();

    ASSERT_TRUE(t.Click("Go"));
    // Click has run the frame, so the change has already happened. The old screen goes down fully
    // before the new one wakes, and the keeper is told nothing of it.
    EXPECT_EQ(t.engine().ActiveScreen(), "engine-test-second");
    // The new screen starts before it is drawn, so that what is drawn takes a tap at once.
    EXPECT_EQ(journal, (std::vector<std::string> { "handler sees engine-test-first", "first.OnDisable",
                                                   "first.OnDestroy", "second.Awake", "second.OnEnable",
                                                   "second.Start" }));
    EXPECT_EQ(t.Find("First"), nullptr);
    EXPECT_NE(t.Find("Keeper"), nullptr); // persistent objects survive
    t.Frame();
    EXPECT_EQ(journal.back(), "second.Update");
    g_journal = nullptr;
}

TEST_F(EngineTest, StartRunsBeforeTheFirstUpdateAndOnlyWhileShown)
{
    auto& shown = t.engine().CreateObject("shown");
    shown.AddComponent<Probe>(&journal, "a");
    auto& hidden = t.engine().CreateObject("hidden");
    // Hidden before the component is added: the probe still gets Awake, but OnEnable and Start
    // wait until the object is shown.
    hidden.SetActive(false);
    hidden.AddComponent<Probe>(&journal, "b");
    t.Frame();
    EXPECT_EQ(journal, (std::vector<std::string> { "a.Awake", "a.OnEnable", "b.Awake", "a.Start", "a.Update" }));
    journal.clear();
    hidden.SetActive(true);
    t.Frame();
    EXPECT_EQ(journal, (std::vector<std::string> { "b.OnEnable", "b.Start", "b.Update" }));
    journal.clear();
    hidden.SetActive(false);
    EXPECT_EQ(journal, (std::vector<std::string> { "b.OnDisable" }));
}

TEST_F(EngineTest, HidingAParentHidesTheSubtreeAndFindSeesOnlyShownObjects)
{
    auto& parent = t.engine().CreateObject("Panel");
    auto& child = parent.CreateChild("Inner");
    child.AddComponent<Probe>(&journal, "inner");
    EXPECT_EQ(t.Find("Panel/Inner"), &child);
    parent.SetActive(false);
    EXPECT_EQ(journal.back(), "inner.OnDisable");
    EXPECT_FALSE(child.ActiveInHierarchy());
    // ActiveSelf is the object's own flag and stays true, while ActiveInHierarchy also depends on
    // the parents. Find leaves out the hidden child, FindAny does not.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_EQ(t.Find("Inner"), nullptr);
    EXPECT_EQ(t.engine().FindAny("Inner"), &child);
}

TEST_F(EngineTest, PauseReachesShownComponents)
{
    t.engine().CreateObject("a").AddComponent<Probe>(&journal, "a");
    journal.clear();
    t.engine().NotifyPause(true);
    t.engine().NotifyPause(false);
    EXPECT_EQ(journal, (std::vector<std::string> { "a.Pause", "a.Resume" }));
}

// ---------------------------------------------------------------------------------------------
// Tweens

TEST_F(EngineTest, FadesEndExactlyAtFullAndZeroAndAFadedOutObjectStaysShown)
{
    auto& panel = t.engine().CreateObject("Panel");
    panel.SetActive(false);
    t.engine().FadeIn(panel, 0.5);
    EXPECT_TRUE(panel.ActiveSelf());
    t.Frame();
    EXPECT_GT(panel.Opacity(), 0.0f);
    EXPECT_LT(panel.Opacity(), 0.1f);
    t.Run(0.25);
    EXPECT_NEAR(panel.Opacity(), 0.53125f, 1e-6); // 17/64 s of 0.5 s
    // One step less, since a frame was already spent above: the fade has then run for exactly 0.5
    // s.
    t.Run(0.25 - TestEngine::kStep);
    EXPECT_EQ(panel.Opacity(), 1.0f);
    EXPECT_FALSE(t.engine().IsFading(panel));

    t.engine().FadeOut(panel, 0.3);
    // 0.3 s falls between frames; 0.3125 s, or 20 frames, is the first frame time past it, and the
    // opacity must stop at 0 rather than go below.
    t.Run(0.3125);
    EXPECT_EQ(panel.Opacity(), 0.0f);
    EXPECT_TRUE(panel.ActiveSelf());
}

TEST_F(EngineTest, WithReducedMotionFadesAndCrossFadesLandAtOnce)
{
    t.app().accessibility.reduceMotion = true;
    auto& panel = t.engine().CreateObject("panel");
    auto& image = panel.AddComponent<Image>();
    image.color = { 1, 1, 1, 0 };
    panel.SetActive(false);
    t.engine().FadeIn(panel, 0.5);
    t.engine().CrossFadeColor(image, { 0, 0.5f, 1, 1 }, 1.0);
    t.Frame();
    EXPECT_EQ(panel.Opacity(), 1.0f);
    EXPECT_EQ(image.color, (Color { 0, 0.5f, 1, 1 }));
    EXPECT_FALSE(t.engine().IsFading(panel));
    t.engine().FadeOut(panel, 0.3);
    t.Frame();
    EXPECT_EQ(panel.Opacity(), 0.0f);
}

TEST_F(EngineTest, ColourCrossFadeIncludesAlphaAndANewFadeReplacesTheOld)
{
    auto& image = t.engine().CreateObject("cursor").AddComponent<Image>();
    image.color = { 1, 1, 1, 0 };
    t.engine().CrossFadeColor(image, { 0, 0.5f, 1, 1 }, 1.0);
    t.Run(0.5);
    EXPECT_NEAR(image.color.a, 0.5f, 1e-6);
    // Takes over halfway through the first fade. After another 0.5 s the first one would reach its
    // own target, so if both were running they would fight over the final colour.
    t.engine().CrossFadeColor(image, { 1, 0, 0, 0.4f }, 0.5);
    t.Run(0.5);
    EXPECT_EQ(image.color, (Color { 1, 0, 0, 0.4f }));
}

// ---------------------------------------------------------------------------------------------
// Widgets and touches

TEST_F(EngineTest, ButtonsClickOnlyWhenShownAndInteractableAndActionsCanBeRefilled)
{
    auto& object = t.engine().CreateObject("Next");
    object.GetLayout().size = { 200, 100 };
    auto& button = object.AddComponent<Button>();
    int first = 0, second = 0;
    button.onClick.Add("First", [&] { ++first; });
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(t.engine().SelectedControl().Get(), &object);
    button.interactable = false;
    EXPECT_FALSE(button.Click());
    button.interactable = true;
    button.onClick.Clear();
    button.onClick.Add("Second", [&] { ++second; });
    object.SetActive(false);
    EXPECT_FALSE(button.Click());
    object.SetActive(true);
    // A finger: press and release over the button.
    t.engine().QueueTouch({ 0, { 10, 10 }, TouchPhase::Began });
    // The release is a little away from the press but still on the button, and both arrive in one
    // frame; that counts as one click.
    t.engine().QueueTouch({ 0, { 12, 8 }, TouchPhase::Ended });
    t.Frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(EngineTest, APanelAboveAButtonTakesTheTouchUnlessFadedOut)
{
    auto& object = t.engine().CreateObject("Under");
    object.GetLayout().size = { 200, 100 };
    int clicks = 0;
    object.AddComponent<Button>().onClick.Add("Count", [&] { ++clicks; });
    // Created after the button, so it lies above it and takes the touch.
    auto& cover = t.engine().CreateObject("Cover");
    cover.GetLayout().size = { 400, 400 };
    cover.AddComponent<Panel>();
    auto tap = [&] {
        t.engine().QueueTouch({ 0, { 0, 0 }, TouchPhase::Began });
        t.engine().QueueTouch({ 0, { 0, 0 }, TouchPhase::Ended });
        t.Frame();
    };
    tap();
    EXPECT_EQ(clicks, 0);
    // At opacity 0 the cover is still active, yet it lets the touch through to the button.
    cover.SetOpacity(0.0f);
    tap();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EngineTest, TypedTextGoesToTheFocusedInputUpToItsLength)
{
    auto& object = t.engine().CreateObject("password");
    auto& input = object.AddComponent<TextInput>();
    input.masked = true;
    // Counted in characters, not bytes: héll is five bytes in UTF-8 and still fits. The mask and
    // Backspace go by characters too.
    input.maxLength = 4;
    ASSERT_TRUE(t.Click("password"));
    t.engine().QueueText("héllo");
    t.Frame();
    EXPECT_EQ(input.text, "héll");
    EXPECT_EQ(input.DisplayText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    t.engine().QueueKey(Engine::Key::Backspace);
    t.Frame();
    EXPECT_EQ(input.text, "hél");
}

// ---------------------------------------------------------------------------------------------
// Pumps and fixed-step hooks

TEST_F(EngineTest, AHookRunsWhileItsHandleLivesAndAMovedHandleKeepsIt)
{
    int pumps = 0;
    int steps = 0;
    // Declared outside the block, so this hook goes on after the pump's handle is gone.
    HookHandle fixed = t.engine().AddFixedStepHook([&] { ++steps; });
    {
        HookHandle pump = t.engine().AddPump([&] { ++pumps; });
        t.Frame(0.25);
        // Moving the handle moves the hook with it: pump lets go without removing the hook, which
        // then ends with moved at the end of the block. That leaves two pump runs in three frames.
        HookHandle moved = std::move(pump);
        EXPECT_FALSE(pump.Active());
        EXPECT_TRUE(moved.Active());
        t.Frame(0.25);
    }
    t.Frame(0.25);
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(steps, 37); // 0.75 s holds 37 whole steps of 0.02 s
    fixed.Remove();
    EXPECT_FALSE(fixed.Active());
    t.Frame(0.25);
    EXPECT_EQ(steps, 37);
}

// A handle of a replaced engine is a no-op, even where the new engine reuses its number.
TEST_F(EngineTest, AHandleOfAReplacedEngineIsASafeNoOp)
{
    int oldPumps = 0;
    int newPumps = 0;
    HookHandle stale = t.engine().AddPump([&] { ++oldPumps; });
    Engine::Reset();
    EXPECT_FALSE(stale.Active());
    HookHandle fresh = t.engine().AddPump([&] { ++newPumps; });
    // Comes after fresh was added: if the handle went by its number alone, it could remove the new
    // engine's pump here.
    stale.Remove();
    t.Frame();
    EXPECT_EQ(oldPumps, 0);
    EXPECT_EQ(newPumps, 1);
    EXPECT_TRUE(fresh.Active());
}

// A hook removed by another hook of the same pass does not run in that pass.
TEST_F(EngineTest, AHookRemovedDuringThePassDoesNotRun)
{
    int second = 0;
    // Declared before first, whose hook refers to it, and filled afterwards, so that the removing
    // hook runs earlier in the pass.
    HookHandle later;
    HookHandle first = t.engine().AddPump([&] { later.Remove(); });
    later = t.engine().AddPump([&] { ++second; });
    t.Frame();
    EXPECT_EQ(second, 0);
}

// ---------------------------------------------------------------------------------------------
// Reset

namespace {
struct FrameGuard {
    std::vector<std::string>* journal;
    ~FrameGuard() { journal->push_back("routine frame freed"); }
};

Routine Holding(std::vector<std::string>* journal)
{
    // Lives in the routine's frame. The loop never ends, so the note can only come from the frame
    // being destroyed, not from the routine running out.
    FrameGuard guard { journal };
    for (;;)
        co_await NextFrame();
}
} // namespace

// Persistent objects too get OnDisable and OnDestroy; routines, timed calls and pumps of the old
// engine never run again.
TEST_F(EngineTest, AResetTakesEveryObjectDownAsAScreenChangeDoes)
{
    t.engine().CreateObject("screen").AddComponent<Probe>(&journal, "screen");
    GameObject& kept = t.engine().CreateObject("kept");
    kept.AddComponent<Probe>(&journal, "kept");
    // A screen change would spare this object; a reset must not.
    t.engine().MarkPersistent(kept);
    Host& host = MakeHost();
    host.StartRoutine("hold", Holding(&journal));
    int calls = 0;
    host.InvokeRepeating("tick", 0.0, 0.25, [&] { ++calls; });
    int pumps = 0;
    HookHandle pump = t.engine().AddPump([&] { ++pumps; });
    t.Frame(0.25);
    ASSERT_EQ(pumps, 1);
    ASSERT_EQ(calls, 1);
    journal.clear();

    Engine::Reset();
    // The components get their last calls, the persistent object's after the screen's, before the
    // routine's frame is freed.
    EXPECT_EQ(journal, (std::vector<std::string> { "screen.OnDisable", "screen.OnDestroy", "kept.OnDisable",
                                                   "kept.OnDestroy", "routine frame freed" }));
    EXPECT_FALSE(pump.Active());
    // Gives leftovers of the old engine a second to show themselves in the counts.
    t.Run(1.0);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.Find("kept"), nullptr);
    // The new engine's clock starts at 0: only the second just run counts, not the 0.25 s before
    // the reset.
    EXPECT_EQ(t.engine().Time(), 1.0);
}

// ---------------------------------------------------------------------------------------------
// Component lookups

namespace {
class Base : public Component { };
class Derived : public Base { };
class Other : public Component { };
} // namespace

// Lookups are kept per type: one that found nothing must see a component added after it.
TEST_F(EngineTest, AComponentLookupSeesComponentsAddedAfterItAndFindsDerivedTypes)
{
    GameObject& object = t.engine().CreateObject("looked-up");
    // These two misses come first because a remembered miss must not hide the components added
    // below.
    EXPECT_EQ(object.GetComponent<Base>(), nullptr);
    EXPECT_EQ(object.GetComponent<Other>(), nullptr);
    Derived& derived = object.AddComponent<Derived>();
    EXPECT_EQ(object.GetComponent<Base>(), &derived);
    EXPECT_EQ(object.GetComponent<Derived>(), &derived);
    EXPECT_EQ(object.GetComponent<Other>(), nullptr);
    Other& other = object.AddComponent<Other>();
    EXPECT_EQ(object.GetComponent<Other>(), &other);
    EXPECT_EQ(object.GetComponent<Base>(), &derived); // the first of the type still
    EXPECT_EQ(object.GetComponentInChildren<Other>(), &other);
}
