// The playground's tuning panel: six sliders that set the gem field's parameters while it runs.
// The widgets are bound by their fixed object names; every frame, shown or hidden, the six
// operations copy the sliders into the field (and the values into the labels), so the sliders
// override the field's defaults for as long as this object exists.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class OptionsScreen : public platform::Component {
public:
    // Object names of the panel's widgets.
    static constexpr const char* EXIT_BUTTON_NAME = "OptionScreenExitButton";
    static constexpr const char* TYPE_SLIDER_NAME = "TypeSlider";
    static constexpr const char* GRAVITY_SLIDER_NAME = "gravitySlider";
    static constexpr const char* MIN_SIZE_SLIDER_NAME = "MinSizeSlider";
    static constexpr const char* MAX_SIZE_SLIDER_NAME = "MaxSizeSlider";
    static constexpr const char* MAX_GEMS_SLIDER_NAME = "MaxGemsSlider";
    static constexpr const char* VELOCITY_SLIDER_NAME = "VelocitySlider";
    static constexpr const char* GRAVITY_TEXT_NAME = "gravityText";
    static constexpr const char* MIN_SIZE_TEXT_NAME = "MinSizeText";
    static constexpr const char* MAX_SIZE_TEXT_NAME = "MaxSizeText";
    static constexpr const char* MAX_GEMS_TEXT_NAME = "MaxGemsText";
    static constexpr const char* VELOCITY_TEXT_NAME = "VelocityText";
    static constexpr const char* PANEL_NAME = "OptionsPanel";

    static platform::Ref<platform::Button> exitOptionsButton;
    static platform::Ref<platform::Slider> typeSlider;
    static platform::Ref<platform::Slider> gravitySlider;
    static platform::Ref<platform::Slider> minGemSizeSlider;
    static platform::Ref<platform::Slider> maxGemSizeSlider;
    static platform::Ref<platform::Slider> maxGemsSlider;
    static platform::Ref<platform::Slider> velocitySlider;
    static platform::Ref<platform::Label> gravityText;
    static platform::Ref<platform::Label> minGemSizeText;
    static platform::Ref<platform::Label> maxGemSizeText;
    static platform::Ref<platform::Label> maxGemsText;
    static platform::Ref<platform::Label> velocityText;
    static platform::ObjectRef optionsPanel;

    /// Binds every widget above by its object name, shown or hidden.
    static void newScreen();
    /// Shows the panel.
    static void enterOptions();
    /// Hides the panel.
    static void ExitOptions();

    // The six operations, in the order they run.
    static void typePercentage();
    static void gravityWeight();
    static void minGemSize();
    static void maxGemSize();
    static void maxNumGems();
    static void gemVelocity();
    /// All six, in order.
    static void ApplyAll();

    /// `value` rounded to two decimal places (midpoints to even), in its shortest form and the
    /// device's decimal mark: "0.07", "1.5", "9"; "0,07" on a German phone.
    static std::string Shown(float value);

    void Start() override;
    void Update() override;
};

} // namespace velquin
