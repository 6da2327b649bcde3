/*
 * Puts the localized text for a key into a label each time the component is enabled, leaving the
 * label's existing text when there is no store or no entry.
 */
#include "localization/LocalizedText.h"

#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"

namespace velquin {

namespace {

// Searches depth first: a child's own label comes before those beneath it, and its whole subtree
// before the next sibling.
platform::Label* FirstLabelBelow(const platform::GameObject& object)
{
    for (const auto& child : object.Children()) {
        if (auto* label = child->GetComponent<platform::Label>())
            return label;
        if (auto* label = FirstLabelBelow(*child))
            return label;
    }
    return nullptr;
}

} // namespace

void LocalizedText::OnEnable()
{
    LocalizationManager* store = LocalizationManager::instance.Get();
    if (!store)
        return;
    std::string value = store->GetLocalizedValue(key);
    if (value == store->missingTextString)
        return;
    // A label on the object itself takes precedence over any below it.
    platform::Label* label = Object().GetComponent<platform::Label>();
    if (!label)
        label = FirstLabelBelow(Object());
    if (label)
        label->SetText(std::move(value));
}

} // namespace velquin
