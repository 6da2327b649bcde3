/*
 * Keeps both sides of a parent link in step and derives an object's shown state, opacity and
 * rectangle from its ancestors. A parent owns its children through shared pointers, while a child
 * holds only a raw pointer back. The derived values are worked out on each call by walking up the
 * parents, so a change higher up needs no update below. SetActive and SetParent read the shown
 * state before their change and hand it to PropagateActive, which compares it with the state
 * after.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace velquin::platform {

bool GameObject::ActiveInHierarchy() const
{
    for (const GameObject* o = this; o; o = o->m_parent)
        if (!o->m_active)
            return false;
    return true;
}

void GameObject::SetActive(bool active)
{
    if (m_active == active)
        return;
    const bool wasActive = ActiveInHierarchy();
    m_active = active;
    PropagateActive(wasActive);
}

void GameObject::PropagateActive(bool wasActive)
{
    const bool nowActive = ActiveInHierarchy();
    // Under a hidden parent both states are false, so flipping the own flag there reports nothing
    // to the engine.
    if (wasActive != nowActive && !m_destroyed)
        Engine::Get().OnActiveChanged({}, *this, nowActive);
}

GameObject* GameObject::Child(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

GameObject* GameObject::FindChild(std::string_view name) const
{
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

GameObject* GameObject::FindPath(std::string_view path) const
{
    const GameObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        at = at->FindChild(part);
        if (!at)
            return nullptr;
        // "a/b" leaves "b" for the next round and "a/" leaves nothing, so it ends at "a"; an empty
        // path yields this object itself.
        path = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

GameObject& GameObject::CreateChild(std::string name)
{
    auto child = std::make_shared<GameObject>(std::move(name));
    child->m_parent = this;
    m_children.push_back(child);
    return *child;
}

void GameObject::SetParent(GameObject& parent)
{
    if (!m_parent || m_parent == &parent)
        return;
    auto& siblings = m_parent->m_children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == this) {
            // This copy keeps the object alive once erase drops the list's pointer; erase also
            // invalidates `it`, hence the return inside the loop.
            auto self = *it;
            const bool wasActive = ActiveInHierarchy();
            siblings.erase(it);
            m_parent = &parent;
            parent.m_children.push_back(std::move(self));
            PropagateActive(wasActive);
            return;
        }
    }
}

void GameObject::SetAsFirstSibling()
{
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& s) { return s.get() == this; });
    // Moving C in [A, B, C] gives [C, A, B]: the others keep their order.
    if (it != siblings.end() && it != siblings.begin())
        std::rotate(siblings.begin(), it, it + 1);
}

float GameObject::EffectiveOpacity() const
{
    float opacity = 1.0f;
    for (const GameObject* o = this; o; o = o->m_parent)
        opacity *= o->m_opacity;
    return opacity;
}

Rect GameObject::WorldRect() const
{
    if (!m_parent)
        return { m_layout.position, { m_layout.size.x * m_layout.scale.x, m_layout.size.y * m_layout.scale.y } };
    // World size over layout size gives the scale gathered so far: a root 100 wide at scale 2 is
    // 200 wide, so sx is 2 and a child at x 10 lies 20 from its centre.
    const Rect parent = m_parent->WorldRect();
    // The parent's scale applies to this object's offset and size.
    const float sx = m_parent->m_layout.size.x != 0 ? parent.size.x / m_parent->m_layout.size.x : m_parent->m_layout.scale.x;
    const float sy = m_parent->m_layout.size.y != 0 ? parent.size.y / m_parent->m_layout.size.y : m_parent->m_layout.scale.y;
    return { { parent.centre.x + m_layout.position.x * sx, parent.centre.y + m_layout.position.y * sy },
             { m_layout.size.x * m_layout.scale.x * sx, m_layout.size.y * m_layout.scale.y * sy } };
}

bool GameObject::IsPersistent() const
{
    const GameObject* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_persistent;
}

void GameObject::Attach(std::shared_ptr<Component> component)
{
    component->m_object = this;
    m_components.push_back(component);
    // A kept "none" for this type would go on hiding the new component.
    m_lookups.clear();
    Engine::Get().OnComponentAttached({}, component);
}

} // namespace velquin::platform
