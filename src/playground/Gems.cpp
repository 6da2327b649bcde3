/*
 * Runs the gem field as a per-frame cycle: Update binds a canvas if there is none, then handles
 * touches, spawns and removes, in that order. Both the automatic spawner and a resting finger get
 * their gem from InstantiatePrefab, which hands it over waiting; the caller sizes it, places it
 * and lets it go. The statics are shared with Move, which reads sizeOffset and calls LeaveField
 * when a gem's life ends, and with the options panel. numGems is kept by hand beside gemList, so
 * code that adds or drops a gem has to look after both.
 */
#include "playground/Gems.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/app/App.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"
#include "platform/physics/Rigidbody2D.h"
#include "playground/ColliderMove.h"
#include "playground/Move.h"

namespace velquin {

using platform::GameObject;
using platform::ObjectRef;
using platform::Vec2;

// Counts the gem under the finger too, which is not in gemList until it is released, so the two
// can differ.
int Gems::numGems = 0;
int Gems::maxGemsAutoCreated = 9;
float Gems::timeInbetweenGemCreation = 0.4f;
// A fraction from 0 to 1, not a percentage: at 0.4, four gems in ten are emoji faces.
float Gems::typePercentage = 0.4f;
float Gems::minSize = 0.5f;
float Gems::maxSize = 2.5f;
// Numerator of each gem's speed, sizeOffset / size: at 1.5 a gem of size 0.5 moves at 3 m/s and
// one of size 2.5 at 0.6 m/s.
float Gems::sizeOffset = 1.5f;
// A starting value only: Start replaces both screen sizes with the canvas's own or with the
// defaults below.
float Gems::xOffScreen = 1080;
float Gems::yOffScreen = 1920;
float Gems::restAfter = 60;
std::vector<ObjectRef> Gems::gemList;
std::vector<ObjectRef> Gems::removeList;
ObjectRef Gems::canvas;
// Raised when a touch begins and taken down by the first stationary touch after it, so one press
// makes one gem.
bool Gems::createGem = false;
bool Gems::createdGem = false;

namespace {
// These values repeat the initialisers above, so a changed default has to be changed in both
// places.
platform::StaticReset s_reset([] {
    Gems::numGems = 0;
    Gems::maxGemsAutoCreated = 9;
    Gems::timeInbetweenGemCreation = 0.4f;
    Gems::typePercentage = 0.4f;
    Gems::minSize = 0.5f;
    Gems::maxSize = 2.5f;
    Gems::sizeOffset = 1.5f;
    Gems::xOffScreen = 1080;
    Gems::yOffScreen = 1920;
    Gems::restAfter = 60;
    Gems::gemList.clear();
    Gems::removeList.clear();
    Gems::canvas = {};
    Gems::createGem = false;
    Gems::createdGem = false;
});

constexpr float kDefaultWidth = 1080;
constexpr float kDefaultHeight = 1920;

double Now() { return platform::Engine::Get().Time(); }

Vec2 Scaled(Vec2 v, float k) { return { v.x * k, v.y * k }; }

// A zero vector comes back as zero instead of being divided by its length.
Vec2 Normalized(Vec2 v)
{
    const float length = std::hypot(v.x, v.y);
    return length > 0 ? Vec2 { v.x / length, v.y / length } : Vec2 {};
}

// A gem's object: its sprite, a body that waits (kinematic) and a motion that waits (disabled)
// until the gem is let go.
GameObject& MakeGem(GameObject& parent, std::string name, const GemTemplate& tpl)
{
    GameObject& gem = parent.CreateChild(std::move(name));
    gem.SetAsFirstSibling();
    gem.GetLayout().size = tpl.size;
    auto& image = gem.AddComponent<platform::Image>(tpl.sprite);
    // A finger that lands on a gem has to reach the field, and IgnoredTouch gives up touches that
    // hit something.
    image.blocksTouches = false;
    gem.AddComponent<platform::Rigidbody2D>(platform::BodyDef { .type = platform::BodyType::Kinematic,
                                                                .mass = Gems::MASS_PER_SIZE,
                                                                .gravityScale = 0,
                                                                .radiusFraction = tpl.radiusFraction });
    gem.AddComponent<Move>().SetEnabled(false);
    return gem;
}

// Applies one size to the three things that depend on it: the speed through Move::size, the mass
// and the drawn scale. The size is absolute and multiplies baseScale, so a caller that resizes
// repeatedly must pass the same base each time. Size 2 on a base of 1 gives scale 2 and mass 10.
void SetSize(GameObject& gem, float size, Vec2 baseScale)
{
    if (auto* move = gem.GetComponent<Move>())
        move->size = size;
    if (auto* body = gem.GetComponent<platform::Rigidbody2D>())
        body->SetMass(Gems::MASS_PER_SIZE * size);
    gem.GetLayout().scale = { baseScale.x * size, baseScale.y * size, 1 };
}
} // namespace

ObjectRef Gems::newScreen()
{
    // Emptied before the search, so a screen without a canvas leaves it empty and Update searches
    // again in the next frame.
    canvas = {};
    if (GameObject* found = platform::Engine::Get().FindAny(CANVAS_NAME))
        canvas = found->GetRef();
    gemList.clear();
    numGems = 0;
    return canvas;
}

void Gems::ClearLiveGems() { gemList.clear(); }

// Draws points in the square from -1 to 1 and keeps the first one inside the unit circle. Without
// that test the corners would make diagonal directions more likely: (0.9, 0.9) has a squared
// length of 1.62 and is drawn again. Points almost at the centre are refused too, as they give no
// usable direction.
Vec2 Gems::RandomDirection()
{
    for (;;) {
        const Vec2 p { platform::Random::Range(-1.0f, 1.0f), platform::Random::Range(-1.0f, 1.0f) };
        const float r2 = p.x * p.x + p.y * p.y;
        if (r2 <= 1.0f && r2 > 1e-8f)
            return Normalized(p);
    }
}

bool Gems::OnPlayground() const { return platform::Screens::ActiveName() == Utils::PlayScene; }

// One draw picks the emoji or the gem set, the second picks one of its four templates with equal
// chance, so 0.6 falls in the third quarter and gives index 2. The count only goes into the name
// here; raising it is left to the caller.
ObjectRef Gems::InstantiatePrefab()
{
    const float a = platform::Random::Value();
    const float b = platform::Random::Value();
    const auto& templates = a < typePercentage ? emojiPrefabs : gemPrefabs;
    const std::size_t number = b < 0.25f ? 0 : b < 0.5f ? 1
                                           : b < 0.75f  ? 2
                                                        : 3;
    GameObject* parent = canvas.Get();
    if (!parent || templates[number].sprite.empty()) {
        Shared::Warn("null GO in InstantiatePrefab()");
        return {};
    }
    return MakeGem(*parent, GEM_NAME_PREFIX + std::to_string(numGems), templates[number]).GetRef();
}

void Gems::RandomSize(GameObject& gem)
{
    if (auto* body = gem.GetComponent<platform::Rigidbody2D>())
        body->SetType(platform::BodyType::Dynamic);
    if (auto* move = gem.GetComponent<Move>())
        move->SetEnabled(true);
    // Nine gems in ten fall between minSize and 1.25, the rest between 1.25 and maxSize, so big
    // ones stay rare.
    const float s = platform::Random::Value() < 0.9f ? platform::Random::Range(minSize, 1.25f)
                                                     : platform::Random::Range(1.25f, maxSize);
    // A new gem still has its unsized scale here, which serves as the base, so this should run
    // once per gem.
    const auto& scale = gem.GetLayout().scale;
    SetSize(gem, s, { scale.x, scale.y });
}

void Gems::PlaceStill(GameObject& gem)
{
    // Sized as a drifting gem is, somewhere on the screen, its body and motion left waiting.
    const float s = platform::Random::Value() < 0.9f ? platform::Random::Range(minSize, 1.25f)
                                                     : platform::Random::Range(1.25f, maxSize);
    const auto& scale = gem.GetLayout().scale;
    SetSize(gem, s, { scale.x, scale.y });
    gem.GetLayout().position = { platform::Random::Range(-0.45f * xOffScreen, 0.45f * xOffScreen),
                                 platform::Random::Range(-0.45f * yOffScreen, 0.45f * yOffScreen) };
}

// Each edge gets a quarter of the draws. The start lies 0.6 of the screen from the centre, outside
// the visible 0.5 but inside RemoveGems' limits of 0.9 and 0.8: on a 1080 wide canvas a gem starts
// at x = -648 and is removed at -972. A start beyond those limits would be removed at once.
void Gems::RandomLocation(GameObject& gem)
{
    using platform::Random;
    const float W = xOffScreen, H = yOffScreen;
    const float v = Random::Value();
    Vec2 start, aim;
    if (v < 0.25f) {
        start = { -0.6f * W, Random::Range(-0.6f * H, 0.6f * H) };
        aim = { W, Random::Range(-H, H) };
    } else if (v < 0.5f) {
        start = { 0.6f * W, Random::Range(-0.6f * H, 0.6f * H) };
        aim = { -W, Random::Range(-H, H) };
    } else if (v < 0.75f) {
        start = { Random::Range(-0.55f * W, 0.55f * W), 0.6f * H };
        aim = { Random::Range(-W, W), -H };
    } else {
        start = { Random::Range(-0.55f * W, 0.55f * W), -0.6f * H };
        aim = { Random::Range(-W, W), H };
    }
    gem.GetLayout().position = start;
    auto* move = gem.GetComponent<Move>();
    // Reads the size that RandomSize stored, so that has to run first or the speed would be that
    // of a size 1 gem.
    const float size = move ? move->size : 1.0f;
    if (move)
        move->SetPos(Scaled(Normalized({ aim.x - start.x, aim.y - start.y }), sizeOffset / size));
}

void Gems::LeaveField(GameObject& gem)
{
    auto* move = gem.GetComponent<Move>();
    // A gem can both outlive its time and cross the limit; the flag keeps the second call from
    // lowering the count again.
    if (move && move->bLeftField)
        return;
    if (move)
        move->bLeftField = true;
    std::erase_if(gemList, [&](const ObjectRef& ref) { return ref.Get() == &gem; });
    removeList.push_back(gem.GetRef());
    --numGems;
}

void Gems::Start()
{
    if (!canvas)
        newScreen();
    const GameObject* bound = canvas.Get();
    // A canvas whose layout has no size yet would put every edge at 0, so both dimensions must be
    // positive or the defaults are used.
    const bool sized = bound && bound->GetLayout().size.x > 0 && bound->GetLayout().size.y > 0;
    xOffScreen = sized ? bound->GetLayout().size.x : kDefaultWidth;
    yOffScreen = sized ? bound->GetLayout().size.y : kDefaultHeight;
    initTime = Now();
    m_lastActivity = Now();
}

bool Gems::Resting() const { return Now() - m_lastActivity > restAfter; }

void Gems::Update()
{
    // The canvas went with the last screen: bind the new one.
    if (!canvas) {
        newScreen();
        m_lastActivity = Now();
    }
    if (!platform::Input::Touches().empty()) {
        // Woken from rest, the first gem comes at once.
        if (Resting())
            initTime = Now() - timeInbetweenGemCreation - 1e-3;
        m_lastActivity = Now();
    }
    // Names the stage in the error report. An exception skips the stages after it for this frame,
    // and the next frame starts over.
    const char* step = "touches";
    try {
        if (OnPlayground())
            HandleTouches();
        step = "spawning";
        SpawnGems();
        step = "removal";
        RemoveGems();
    } catch (const std::exception& e) {
        Shared::ReportException(std::string("Gems.Update(): ") + step, e);
    }
}

// Scales from gemOriginalSize, not from the current scale, so that the growth steps add up instead
// of multiplying.
void Gems::ApplyHeldScale()
{
    if (GameObject* gem = userCreated.Get())
        SetSize(*gem, currentScale, gemOriginalSize);
}

// Decides once, when the finger goes down, and remembers its id until it lifts, so a finger that
// slides off a control still does not reach the field.
bool Gems::IgnoredTouch(const platform::Touch& touch)
{
    auto it = std::find(m_ignoredTouches.begin(), m_ignoredTouches.end(), touch.id);
    if (touch.phase == platform::TouchPhase::Began) {
        // A new touch may carry an id left in the list, which must not decide for it.
        if (it != m_ignoredTouches.end())
            m_ignoredTouches.erase(it);
        if (!platform::Engine::Get().HitTest(touch.position))
            return false;
        m_ignoredTouches.push_back(touch.id);
        return true;
    }
    if (it == m_ignoredTouches.end())
        return false;
    // The id is dropped but this last event is still reported as ignored, so the release does not
    // act on the field.
    if (touch.phase == platform::TouchPhase::Ended || touch.phase == platform::TouchPhase::Canceled)
        m_ignoredTouches.erase(it);
    return true;
}

// Pressing places a small trigger body under the finger, holding still creates a gem there and
// grows it, moving drags it, and lifting lets it go.
void Gems::HandleTouches()
{
    for (const platform::Touch& touch : platform::Input::Touches()) {
        if (IgnoredTouch(touch))
            continue;
        switch (touch.phase) {
        case platform::TouchPhase::Began:
            createGem = true;
            if (GameObject* parent = canvas.Get()) {
                GameObject& trigger = parent->CreateChild("justCollider");
                trigger.SetAsFirstSibling();
                trigger.GetLayout().size = justCollider.size;
                trigger.GetLayout().position = touch.position;
                trigger.AddComponent<platform::Rigidbody2D>(platform::BodyDef { .type = platform::BodyType::Static,
                                                                                .gravityScale = 0,
                                                                                .isTrigger = true,
                                                                                .radiusFraction = justCollider.radiusFraction });
                trigger.AddComponent<ColliderMove>();
            }
            break;
        case platform::TouchPhase::Moved:
            if (createdGem)
                if (GameObject* gem = userCreated.Get())
                    gem->GetLayout().position = touch.position;
            break;
        case platform::TouchPhase::Stationary:
            if (createGem) {
                createGem = false;
                createdGem = true;
                userCreated = InstantiatePrefab();
                if (GameObject* gem = userCreated.Get()) {
                    // Counted only once the gem exists, and from here it takes up a place under
                    // maxGemsAutoCreated.
                    ++numGems;
                    gem->GetLayout().position = touch.position;
                    gemOriginalSize = { gem->GetLayout().scale.x, gem->GetLayout().scale.y };
                    currentScale = HELD_START_SCALE;
                    ApplyHeldScale();
                    // Makes the spawner wait a full interval after a gem made by hand.
                    initTime = Now();
                }
            }
            // The small slack keeps float sums of 0.025 from taking one step past the limit.
            if (userCreated && currentScale < HELD_MAX_SCALE - 1e-4f) {
                // One step per stationary event: from 0.75 to 2.5 takes 70 steps. The event that
                // creates the gem already takes the first, to 0.775.
                currentScale += HELD_GROWTH;
                ApplyHeldScale();
            }
            break;
        case platform::TouchPhase::Ended:
            if (GameObject* gem = userCreated.Get()) {
                auto* move = gem->GetComponent<Move>();
                if (move)
                    move->SetEnabled(true);
                if (auto* body = gem->GetComponent<platform::Rigidbody2D>())
                    body->SetType(platform::BodyType::Dynamic);
                const float size = move ? move->size : currentScale;
                if (move)
                    move->SetPos(Scaled(RandomDirection(), sizeOffset / size));
                // Only now can RemoveGems see the gem, so one still held at the edge is not taken
                // from under the finger.
                gemList.push_back(userCreated);
                userCreated = {};
            }
            break;
        case platform::TouchPhase::Canceled:
            break;
        }
    }
}

// Makes at most one gem per call. With reduced motion the interval is skipped, so the still field
// gains a gem in every frame until the count reaches its limit.
void Gems::SpawnGems()
{
    // With reduced motion the whole field is there at once and stands still.
    const bool still = platform::App().accessibility.reduceMotion;
    // A screen without a canvas shows no gems.
    if (!canvas || (!still && Now() - initTime <= timeInbetweenGemCreation) || numGems >= maxGemsAutoCreated ||
        Resting())
        return;
    // Raised before the gem is made because the name uses it: the first one spawned on a new
    // screen is "Gem 1".
    ++numGems;
    ObjectRef created = InstantiatePrefab();
    GameObject* gem = created.Get();
    if (!gem) {
        // A gem that was not made is not counted, or a missing canvas would stop spawning for good.
        --numGems;
        return;
    }
    if (still) {
        PlaceStill(*gem);
    } else {
        RandomSize(*gem);
        RandomLocation(*gem);
    }
    gemList.push_back(created);
    if (!OnPlayground()) {
        if (auto* image = gem->GetComponent<platform::Image>())
            image->color = { 1, 1, 1, BACKGROUND_ALPHA };
        // Behind a screen's widgets the drift is shown at a lower frame rate: it costs the
        // phone less and nobody follows a background gem.
        if (auto* body = gem->GetComponent<platform::Rigidbody2D>())
            body->SetAmbient(true);
    }
    initTime = Now();
}

void Gems::RemoveGems()
{
    // Gems can be destroyed elsewhere, and the loop below dereferences every entry without a
    // check.
    std::erase_if(gemList, [](const ObjectRef& ref) {
        const GameObject* gem = ref.Get();
        return !gem || gem->IsDestroyed();
    });
    // Measured from the centre: on a 1080 by 1920 canvas a gem leaves at 972 to a side or 1536 up
    // or down.
    const float xLimit = xScaleToDelete * xOffScreen, yLimit = yScaleToDelete * yOffScreen;
    // LeaveField changes gemList: collect first.
    std::vector<GameObject*> leaving;
    for (const ObjectRef& ref : gemList) {
        const Vec2 p = ref->GetLayout().position;
        if (p.x <= -xLimit || p.y <= -yLimit || p.x >= xLimit || p.y >= yLimit)
            leaving.push_back(ref.Get());
    }
    for (GameObject* gem : leaving)
        LeaveField(*gem);
    auto& engine = platform::Engine::Get();
    // Holds the gems just collected as well as those that Move queued when their life ended.
    for (const ObjectRef& ref : removeList)
        if (GameObject* gem = ref.Get()) {
            std::erase_if(gemList, [&](const ObjectRef& r) { return r.Get() == gem; });
            engine.Destroy(*gem);
        }
    removeList.clear();
}

} // namespace velquin
