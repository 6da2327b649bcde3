// The one shared random generator of the system. Integer draws exclude the upper bound, real
// draws include both ends. Seeded from the clock by the host, by the test otherwise.
#pragma once

#include <cstdint>

namespace velquin::platform {

class Random {
public:
    static void Seed(std::uint64_t seed);
    /// A whole number in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    /// A real number in [min, max], both ends included.
    static float Range(float min, float max);
    /// A real number in [0, 1], both ends included.
    static float Value();
};

} // namespace velquin::platform
