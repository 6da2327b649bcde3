// The gem field: one controller on the persistent object that spawns gems and emoji faces from
// the screen edges, lets a finger on the playground bump, create, grow and drag them, and
// removes the ones that leave the screen or end their life. Its tuning values are statics, so
// that the playground's options panel (OptionsScreen) changes them while it runs.
//
// Gems are children of the screen's "Canvas" object, placed first among its children so that
// they are drawn over the canvas's background and under every widget, and they catch no
// touches. Each carries an Image, a Rigidbody2D and a Move. Removal always goes through
// `removeList`, so no gem is destroyed while a list is being walked.
//
// A field left alone rests: after `restAfter` seconds without a touch or a new screen it spawns
// no more gems, the ones out drift off or end their life, and the screen goes still, so that a
// phone left on a screen draws nothing. The next touch wakes it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/ObjectNames.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Types.h"

namespace velquin {

/// What a gem, an emoji face or the touch trigger is made from.
struct GemTemplate {
    std::string sprite;               ///< under resources/Images; empty for the trigger
    platform::Vec2 size { 140, 140 }; ///< canvas pixels at scale 1
    float radiusFraction { 0.45f };   ///< collider radius as a fraction of the drawn width
};

class Gems : public platform::Component {
public:
    static constexpr const char* GEM_NAME_PREFIX = "Gem ";
    static constexpr const char* CANVAS_NAME = ObjectNames::Canvas;
    /// Size at which a touch-created gem starts, its growth per resting frame and its limit.
    static constexpr float HELD_START_SCALE = 0.75f;
    static constexpr float HELD_GROWTH = 0.025f;
    static constexpr float HELD_MAX_SCALE = 2.5f;
    /// Mass per unit of size.
    static constexpr float MASS_PER_SIZE = 5.0f;
    /// Alpha of spawned gems on every screen but the playground.
    static constexpr float BACKGROUND_ALPHA = 0.66f;

    static int numGems;
    static int maxGemsAutoCreated;
    static float timeInbetweenGemCreation; ///< seconds
    static float typePercentage;
    static float minSize;
    static float maxSize;
    static float sizeOffset;
    static float xOffScreen; ///< screen width in pixels
    static float yOffScreen; ///< screen height in pixels
    static float restAfter;  ///< seconds without a touch or a new screen before the field rests
    static std::vector<platform::ObjectRef> gemList;
    static std::vector<platform::ObjectRef> removeList;
    static platform::ObjectRef canvas;
    static bool createGem;
    static bool createdGem;

    float xScaleToDelete { 0.9f };
    float yScaleToDelete { 0.8f };
    double initTime { 0 };
    platform::ObjectRef userCreated;
    platform::Vec2 gemOriginalSize {};
    float currentScale { 0 };
    std::array<GemTemplate, 4> gemPrefabs { { { "playground/gem1" }, { "playground/gem2" }, { "playground/gem3" }, { "playground/gem4" } } };
    std::array<GemTemplate, 4> emojiPrefabs { { { "playground/emoji1" }, { "playground/emoji2" }, { "playground/emoji3" }, { "playground/emoji4" } } };
    GemTemplate justCollider { {}, { 60, 60 }, 0.5f };

    /// Binds the field to the shown screen: its "Canvas" becomes the gems' parent, the list
    /// empties and the count drops to 0. Returns the canvas (empty when the screen has none).
    static platform::ObjectRef newScreen();
    /// Empties the list of live gems (navigation calls it before it leaves a screen).
    static void ClearLiveGems();
    /// A copy of a random gem or emoji template under the canvas, or empty (with a warning).
    platform::ObjectRef InstantiatePrefab();
    /// Makes a new gem move, with a random size, mass and scale.
    static void RandomSize(platform::GameObject& gem);
    /// Places a new gem just off a random edge, aimed across the screen.
    static void RandomLocation(platform::GameObject& gem);
    /// A gem of the still field (reduced motion): a random size and place on the screen, not moving.
    static void PlaceStill(platform::GameObject& gem);
    /// Queues `gem` for destruction at the end of the field's frame and lowers the count,
    /// once per gem.
    static void LeaveField(platform::GameObject& gem);
    /// A random direction: a point inside the unit circle, made unit length.
    static platform::Vec2 RandomDirection();

    void Start() override;
    void Update() override;
    /// True while the field spawns nothing for want of a touch.
    bool Resting() const;

private:
    void HandleTouches();
    void SpawnGems();
    void RemoveGems();
    void ApplyHeldScale();
    bool OnPlayground() const;
    /// True for a finger that went down on a control: the field leaves it to the control.
    bool IgnoredTouch(const platform::Touch& touch);

    std::vector<int> m_ignoredTouches;
    double m_lastActivity { 0 }; ///< the last touch or new screen, on the engine's clock
};

} // namespace velquin
