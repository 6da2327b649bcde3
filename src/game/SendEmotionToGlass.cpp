#include "game/SendEmotionToGlass.h"

#include <cstdint>
#include <optional>

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "platform/app/App.h"
#include "platform/app/Random.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::string SendEmotionToGlass::lastEmotion = "sad";

namespace {

/// The clock value the shared generator was last seeded with by this class.
std::optional<std::uint32_t> s_lastSeed;

platform::StaticReset s_reset([] {
    SendEmotionToGlass::lastEmotion = "sad";
    s_lastSeed.reset();
});

/// Reseeds the shared generator with the low 32 bits of the local clock. Within one clock tick
/// the seed would repeat and so would every draw after it; the generator then simply moves on,
/// which keeps a redraw from spinning until the clock changes.
void ReseedFromClock()
{
    const auto seed = static_cast<std::uint32_t>(platform::LocalTicksNow());
    if (s_lastSeed == seed)
        return;
    s_lastSeed = seed;
    platform::Random::Seed(seed);
}

} // namespace

std::string SendEmotionToGlass::generateEmotion()
{
    std::string target = lastEmotion;
    while (target == lastEmotion) {
        ReseedFromClock();
        target = emotionList[static_cast<std::size_t>(platform::Random::Range(0, 4))];
    }
    GlobalVariables::correctEmotion = target;
    lastEmotion = target;

    std::string distractor;
    if (target == "happy" || target == "surprised") {
        ReseedFromClock();
        distractor = platform::Random::Range(0, 2) == 1 ? "sad" : "angry";
    } else {
        ReseedFromClock();
        distractor = platform::Random::Range(0, 2) == 1 ? "surprised" : "happy";
    }
    GlobalVariables::incorrectEmotion = distractor;
    return std::string(Shared::EmotionsAre) + target + "," + distractor;
}

} // namespace velquin
