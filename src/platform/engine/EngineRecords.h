// The records the engine keeps for timed calls, routines, tweens and queued input. Only the
// engine's own files (Engine.cpp, EngineInput.cpp, EngineTweens.cpp, EngineTimedCalls.cpp)
// include it; nothing else should.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"

namespace velquin::platform {

struct Engine::TimedCall {
    std::weak_ptr<Component> owner;
    const Component* ownerKey { nullptr };
    std::string name;
    double due { 0 };
    double period { -1 }; ///< negative: one-shot
    std::function<void()> fn;
    std::uint64_t sequence { 0 };
    bool cancelled { false };
};

struct Engine::RoutineEntry {
    std::weak_ptr<Component> owner;
    const Component* ownerKey { nullptr };
    std::string name;
    Routine::Handle handle {};
    bool stopped { false };
    ~RoutineEntry()
    {
        if (handle)
            handle.destroy();
    }
};

struct Engine::Tween {
    enum class Kind { Opacity,
                      Colour } kind { Kind::Opacity };
    std::weak_ptr<GameObject> object;
    std::weak_ptr<Component> image;
    float fromOpacity { 0 };
    float toOpacity { 0 };
    Color fromColour {};
    Color toColour {};
    double start { 0 };
    double duration { 0 };
};

struct Engine::InputEvent {
    enum class Type { Touch,
                      Click,
                      Text,
                      Key,
                      Wheel } type { Type::Touch };
    Touch touch {}; ///< a wheel's place is the touch's position
    float notches { 0 };
    std::weak_ptr<GameObject> target;
    std::string text;
    Key key { Key::Enter };
};

} // namespace velquin::platform
