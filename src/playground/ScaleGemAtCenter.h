// An item of a horizontal list that grows as it nears a centre object: within `targetDist`
// (canvas pixels, horizontally) its x and y scale go from 0.5 up to 0.5 + scalingFactor / 2 at
// the centre; farther out the scale is left as it is.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace velquin {

class ScaleGemAtCenter : public platform::Component {
public:
    platform::ObjectRef CenterToCompare;
    float targetDist { 300 };
    float scalingFactor { 1 };
    /// The last horizontal distance to the centre.
    float dist { 0 };

    void Update() override;
};

} // namespace velquin
