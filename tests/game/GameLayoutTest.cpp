// What the game screen shows does not run into itself: the word under the face is clear of the
// face indicator's ring, the incorrect-answer card hides the ring and the answer mark behind it,
// and the prompt card stays within the screen's edges at the top of its pulse.
#include <gtest/gtest.h>

#include "game/GameFixture.h"

namespace velquin::testing {
namespace {

using GameLayoutTest = GameFixture;

bool Inside(const platform::Rect& inner, const platform::Rect& outer)
{
    return inner.centre.x - inner.size.x / 2 >= outer.centre.x - outer.size.x / 2 &&
           inner.centre.x + inner.size.x / 2 <= outer.centre.x + outer.size.x / 2 &&
           inner.centre.y - inner.size.y / 2 >= outer.centre.y - outer.size.y / 2 &&
           inner.centre.y + inner.size.y / 2 <= outer.centre.y + outer.size.y / 2;
}

bool Apart(const platform::Rect& a, const platform::Rect& b)
{
    return a.centre.x + a.size.x / 2 <= b.centre.x - b.size.x / 2 ||
           b.centre.x + b.size.x / 2 <= a.centre.x - a.size.x / 2 ||
           a.centre.y + a.size.y / 2 <= b.centre.y - b.size.y / 2 ||
           b.centre.y + b.size.y / 2 <= a.centre.y - a.size.y / 2;
}

TEST_F(GameLayoutTest, NothingRunsIntoAnythingElse)
{
    StartGame();
    const platform::Rect ring = t.Get("cursor").WorldRect();
    EXPECT_TRUE(Apart(t.Get("emoticonObject/Word").WorldRect(), ring)) << "the word is below the ring";
    EXPECT_TRUE(Apart(t.Get("makeAFace").WorldRect(), ring));

    const platform::Rect card = t.Get("Incorrect Screen").WorldRect();
    EXPECT_TRUE(Inside(ring, card)) << "no ring sticks out behind the incorrect-answer card";
    EXPECT_TRUE(Inside(t.Get("checkmarkObject").WorldRect(), card)) << "nor the answer mark";

    // The prompt pulses by up to 0.15 of its size, 1.5 s after it shows; 0.4 s later it is at
    // its largest.
    AnswerCorrectly();
    const platform::Rect screen { {}, { 1080, 1920 } };
    float widest = 0;
    for (int i = 0; i < 200; ++i) {
        t.Frame();
        const platform::Rect prompt = t.Get("Prompt Screen").WorldRect();
        widest = std::max(widest, prompt.size.x);
        EXPECT_TRUE(Inside(prompt, screen)) << "at frame " << i << ": " << prompt.size.x << " wide";
    }
    EXPECT_GT(widest, t.Get("Prompt Screen").GetLayout().size.x * 1.1f) << "the pulse was seen";
}

} // namespace
} // namespace velquin::testing
