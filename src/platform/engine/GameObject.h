// An object of a screen's tree: a name, an active flag, a parent, children, a layout, an opacity
// that multiplies through its subtree, and components. Objects are created and destroyed
// through the Engine and referenced through ObjectRef handles.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Types.h"

namespace velquin::platform {

class Component;
class Engine;
class GameObject;
using ObjectRef = Ref<GameObject>;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    explicit GameObject(std::string name) : m_name(std::move(name)) { }
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    /// The object's own flag.
    bool ActiveSelf() const { return m_active; }
    /// Shown: its own flag and every ancestor's are set.
    bool ActiveInHierarchy() const;
    /// Shows or hides the object; components of the subtree whose state changes get
    /// OnEnable/OnDisable.
    void SetActive(bool active);

    GameObject* Parent() const { return m_parent; }
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return m_children; }
    std::size_t ChildCount() const { return m_children.size(); }
    GameObject* Child(std::size_t index) const;
    /// The direct child named `name`, or nullptr.
    GameObject* FindChild(std::string_view name) const;
    /// The descendant at `path` (names joined by "/", the first under this object), shown or not.
    GameObject* FindPath(std::string_view path) const;
    /// Creates a child (shown), last among its siblings.
    GameObject& CreateChild(std::string name);
    /// Moves this object to the end of `parent`'s children.
    void SetParent(GameObject& parent);
    /// Moves this object to the front of its siblings: drawn first, under the others.
    void SetAsFirstSibling();

    Layout& GetLayout() { return m_layout; }
    const Layout& GetLayout() const { return m_layout; }
    /// Own opacity, 0 to 1.
    float Opacity() const { return m_opacity; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    /// Own opacity times every ancestor's.
    float EffectiveOpacity() const;
    /// Centre and size on the canvas, after the ancestors' positions and scales (rotation ignored).
    Rect WorldRect() const;

    /// Adds a component; Awake runs at once, unless a screen is being built (then after the
    /// builder returns), and OnEnable follows when the object is shown.
    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    /// The first component of type T (or derived from it). The answer, none included, is kept per
    /// type until a component is added: the drawing and the frame ask the same objects for the
    /// same types every frame, and a cast through each component was most of their time.
    template <class T>
    T* GetComponent() const
    {
        const void* key = &kLookupKey<T>;
        for (const Lookup& lookup : m_lookups)
            if (lookup.type == key)
                return static_cast<T*>(lookup.component);
        T* found = nullptr;
        for (const auto& c : m_components)
            if ((found = dynamic_cast<T*>(c.get())))
                break;
        m_lookups.push_back({ key, found });
        return found;
    }
    /// The first component of type T on this object or its descendants (depth first), shown or not.
    template <class T>
    T* GetComponentInChildren() const
    {
        if (auto* own = GetComponent<T>())
            return own;
        for (const auto& child : m_children)
            if (auto* found = child->GetComponentInChildren<T>())
                return found;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& Components() const { return m_components; }

    ObjectRef GetRef() { return ObjectRef(weak_from_this()); }
    bool IsDestroyed() const { return m_destroyed; }
    /// True when this object's root survives screen changes.
    bool IsPersistent() const;

private:
    friend class Engine;
    /// One address per component type, the key of a kept lookup.
    template <class T>
    static constexpr char kLookupKey = 0;
    struct Lookup {
        const void* type;
        void* component; ///< a T*, or nullptr when the object has none
    };
    void Attach(std::shared_ptr<Component> component);
    void PropagateActive(bool wasActive);

    std::string m_name;
    bool m_active { true };
    bool m_persistent { false };
    bool m_destroyed { false };
    float m_opacity { 1.0f };
    Layout m_layout {};
    GameObject* m_parent { nullptr };
    std::vector<std::shared_ptr<GameObject>> m_children;
    std::vector<std::shared_ptr<Component>> m_components;
    mutable std::vector<Lookup> m_lookups;
};

} // namespace velquin::platform
