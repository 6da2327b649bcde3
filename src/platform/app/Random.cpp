/*
 * Draws numbers from one shared Mersenne Twister that starts at seed 1 and returns to it on a
 * static reset, so equal seeds and equal calls repeat the same sequence.
 */
#include "platform/app/Random.h"

#include <random>

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
std::mt19937_64 s_generator { 1 };
StaticReset s_reset([] { s_generator.seed(1); });
} // namespace

void Random::Seed(std::uint64_t seed) { s_generator.seed(seed); }

int Random::Range(int min, int maxExclusive)
{
    // An empty range uses up no draw.
    if (maxExclusive <= min)
        return min;
    // The distribution includes both its ends, hence the minus 1.
    std::uniform_int_distribution<long long> draw(min, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(draw(s_generator));
}

float Random::Value()
{
    // 2^24 + 1 equally spaced values, so both 0 and 1 can be drawn.
    std::uniform_int_distribution<std::uint32_t> draw(0, 1u << 24);
    return static_cast<float>(draw(s_generator)) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

} // namespace velquin::platform
