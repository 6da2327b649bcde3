// The heart-rate demonstration screen's script: keeps the display lit, shows the rate of its
// Cardell once a second, and draws a small developer overlay (a result field and a menu).
#pragma once

#include <string>

#include "heartrate/Cardell.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class CardellExampleGUI : public platform::Component {
public:
    /// The text of the overlay's result field; "Result" at start.
    static std::string Result;
    /// The label that shows the rate.
    platform::Ref<platform::Label> HRtext;
    /// The tracker owner to read.
    platform::Ref<Cardell> cardell;
    bool showMenu { false };
    /// Not used.
    std::string HR { "0.0" };

    void Awake() override;
    /// Sets the display's sleep time-out to never (for the whole app) and starts the rate display.
    void Start() override;
    void OnGUI() override;

private:
    void ShowRate();
};

} // namespace velquin
