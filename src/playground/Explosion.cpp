#include "playground/Explosion.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace velquin {

void Explosion::Awake() { m_startTime = platform::Engine::Get().Time(); }

void Explosion::Update()
{
    auto& engine = platform::Engine::Get();
    if (duration <= 0) {
        engine.Destroy(Object());
        return;
    }
    const float u = static_cast<float>(engine.Time() - m_startTime) / duration;
    const float t = 1 - fadeTime / duration;
    // Without a fade (t = 1) there is nothing to rise through.
    if (u > t && t < 1)
        z = 2 * (u - t) / (1 - t);
    if (u > 1)
        engine.Destroy(Object());
}

} // namespace velquin
