/*
 * Sets its object's scale every frame from the horizontal distance to a centre object.
 */
#include "playground/ScaleGemAtCenter.h"

#include <cmath>

namespace velquin {

void ScaleGemAtCenter::Update()
{
    const platform::GameObject* centre = CenterToCompare.Get();
    if (!centre)
        return;
    dist = std::fabs(Object().WorldRect().centre.x - centre->WorldRect().centre.x);
    if (dist < targetDist && targetDist > 0) {
        // With targetDist 300 and scalingFactor 1, dist 150 gives 0.5 + 0.5 * 1 * 0.5 = 0.75.
        const float s = 0.5f + (targetDist - dist) / targetDist * scalingFactor * 0.5f;
        Object().GetLayout().scale = { s, s, 0 };
    }
}

} // namespace velquin
