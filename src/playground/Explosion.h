// A short-lived effect object: drawn in the "top" layer, it rises toward the viewer (its z
// position grows from 0 to 2) over the last `fadeTime` of its `duration`, then removes itself.
// The engine's layout is flat, so the z position is kept here for whoever draws depth.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace velquin {

class Explosion : public platform::Component {
public:
    static constexpr const char* SORTING_LAYER = "top";
    float duration { 2 }; ///< seconds
    float fadeTime { 2 }; ///< seconds
    std::string sortingLayerName { SORTING_LAYER };
    /// World z position (0 at the start of the fade, 2 at its end).
    float z { 0 };

    void Awake() override;
    void Update() override;

private:
    double m_startTime { 0 };
};

} // namespace velquin
