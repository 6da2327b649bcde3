// A passkey: a member that takes a Badge<T> can be called only from T, because only T can make
// one. It keeps the engine's own entry points of Component, GameObject and Engine for each other.
//
//   void OnComponentAttached(Badge<GameObject>, ...);   // called as OnComponentAttached({}, ...)
#pragma once

namespace velquin::platform {

template <class T>
class Badge {
    friend T;
    Badge() = default;

public:
    Badge(const Badge&) = delete;
    Badge& operator=(const Badge&) = delete;
};

} // namespace velquin::platform
