// The developer's language switch, shown only inside the development editor: a small strip at
// the bottom of every screen with "<", the debug language's name and ">". Pressing an arrow sets
// the store's `debugLanguage` to the previous or next language (those with packed texts first);
// the store switches to it in its next frame.
//
// The component lives on the store's persistent object. Its strip is a root of the shown screen,
// made again after each screen change, so that it is drawn and touched above the screen's own
// widgets.
#pragma once

#include <vector>

#include "platform/app/SystemLanguage.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class LocalizationManager;

class DebugLanguageControl : public platform::Component {
public:
    /// Binds the control to `store`.
    void Build(platform::Ref<LocalizationManager> store);
    void Update() override;
    void OnDestroy() override;

    /// Sets the store's `debugLanguage` `steps` places further in the control's order.
    void StepDebugLanguage(int steps);

    /// The strip's label; empty while no strip is shown.
    platform::Ref<platform::Label> debugLanguageText;

private:
    void BuildStrip();

    platform::Ref<LocalizationManager> m_store;
    platform::ObjectRef m_strip;
    platform::Vec2 m_canvas {}; ///< the canvas the strip was placed on
    std::vector<platform::SystemLanguage> m_order;
};

} // namespace velquin
