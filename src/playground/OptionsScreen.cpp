/*
 * Copies the options panel's sliders into the static tuning values of Gems and Move, and writes
 * the labels beside them. newScreen looks the widgets up by name and must run before the sliders
 * have any effect; after that Update polls them in every frame, so no slider needs a change
 * callback. A widget that was not found leaves an empty ref, and the matching setting then keeps
 * its value.
 */
#include "playground/OptionsScreen.h"

#include <cmath>
#include <cstdio>

#include "foundation/Culture.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "playground/Gems.h"
#include "playground/Move.h"

namespace velquin {

using platform::Label;
using platform::Ref;
using platform::Slider;

Ref<platform::Button> OptionsScreen::exitOptionsButton;
Ref<Slider> OptionsScreen::typeSlider;
Ref<Slider> OptionsScreen::gravitySlider;
Ref<Slider> OptionsScreen::minGemSizeSlider;
Ref<Slider> OptionsScreen::maxGemSizeSlider;
Ref<Slider> OptionsScreen::maxGemsSlider;
Ref<Slider> OptionsScreen::velocitySlider;
Ref<Label> OptionsScreen::gravityText;
Ref<Label> OptionsScreen::minGemSizeText;
Ref<Label> OptionsScreen::maxGemSizeText;
Ref<Label> OptionsScreen::maxGemsText;
Ref<Label> OptionsScreen::velocityText;
platform::ObjectRef OptionsScreen::optionsPanel;

namespace {
// Drops all bindings on a static reset, so that none points into a scene that is gone.
void Unbind()
{
    OptionsScreen::exitOptionsButton = {};
    OptionsScreen::typeSlider = OptionsScreen::gravitySlider = OptionsScreen::minGemSizeSlider = {};
    OptionsScreen::maxGemSizeSlider = OptionsScreen::maxGemsSlider = OptionsScreen::velocitySlider = {};
    OptionsScreen::gravityText = OptionsScreen::minGemSizeText = OptionsScreen::maxGemSizeText = {};
    OptionsScreen::maxGemsText = OptionsScreen::velocityText = {};
    OptionsScreen::optionsPanel = {};
}

platform::StaticReset s_reset(Unbind);

// Gives an empty ref both when no object has the name and when the object lacks the component, so
// callers test one thing only.
template <class T>
Ref<T> Bind(const char* name)
{
    platform::GameObject* object = platform::Engine::Get().FindAny(name);
    T* component = object ? object->GetComponent<T>() : nullptr;
    return component ? component->template GetRef<T>() : Ref<T> {};
}

// The slider's value, when it is bound.
bool Read(const Ref<Slider>& slider, float& value)
{
    if (const Slider* s = slider.Get()) {
        value = s->value;
        return true;
    }
    return false;
}

// Sets the text only when it differs, because ApplyAll comes through here in every frame.
void Show(const Ref<Label>& label, std::string text)
{
    if (Label* l = label.Get(); l && l->text != text)
        l->SetText(std::move(text));
}
} // namespace

// Rounds to two decimals and cuts what carries no information: 2.5 goes from "2.50" to "2.5", and
// 10 from "10.00" to "10", where the point stops the loop before the whole number loses its zero.
std::string OptionsScreen::Shown(float value)
{
    const double rounded = std::nearbyint(static_cast<double>(value) * 100.0) / 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rounded);
    std::string shown = text;
    while (!shown.empty() && shown.back() == '0')
        shown.pop_back();
    if (!shown.empty() && shown.back() == '.')
        shown.pop_back();
    // A small negative value such as -0.001 rounds to "-0.00" and is cut down to "-0".
    if (shown == "-0")
        return "0";
    // Written in the device's number format: "0,12" on a German phone.
    if (const auto point = shown.find('.'); point != std::string::npos)
        shown[point] = Culture::DeviceDecimalSeparator();
    return shown;
}

// Replaces every binding, including those that are not found, so no widget of an earlier screen
// stays bound.
void OptionsScreen::newScreen()
{
    exitOptionsButton = Bind<platform::Button>(EXIT_BUTTON_NAME);
    typeSlider = Bind<Slider>(TYPE_SLIDER_NAME);
    gravitySlider = Bind<Slider>(GRAVITY_SLIDER_NAME);
    minGemSizeSlider = Bind<Slider>(MIN_SIZE_SLIDER_NAME);
    maxGemSizeSlider = Bind<Slider>(MAX_SIZE_SLIDER_NAME);
    maxGemsSlider = Bind<Slider>(MAX_GEMS_SLIDER_NAME);
    velocitySlider = Bind<Slider>(VELOCITY_SLIDER_NAME);
    gravityText = Bind<Label>(GRAVITY_TEXT_NAME);
    minGemSizeText = Bind<Label>(MIN_SIZE_TEXT_NAME);
    maxGemSizeText = Bind<Label>(MAX_SIZE_TEXT_NAME);
    maxGemsText = Bind<Label>(MAX_GEMS_TEXT_NAME);
    velocityText = Bind<Label>(VELOCITY_TEXT_NAME);
    platform::GameObject* panel = platform::Engine::Get().FindAny(PANEL_NAME);
    optionsPanel = panel ? panel->GetRef() : platform::ObjectRef {};
}

void OptionsScreen::enterOptions()
{
    if (platform::GameObject* panel = optionsPanel.Get())
        panel->SetActive(true);
}

// Hides the panel without unbinding it, so enterOptions can show it again.
void OptionsScreen::ExitOptions()
{
    if (platform::GameObject* panel = optionsPanel.Get())
        panel->SetActive(false);
}

void OptionsScreen::typePercentage()
{
    if (float v = 0; Read(typeSlider, v))
        Gems::typePercentage = v / 100.0f;
}

void OptionsScreen::gravityWeight()
{
    if (float v = 0; Read(gravitySlider, v)) {
        // Shared by all gems, so those already drifting feel the change at their next tilt push.
        Move::goopSpeed = v;
        Show(gravityText, "Gravity Force: " + Shown(v));
    }
}

void OptionsScreen::minGemSize()
{
    if (float v = 0; Read(minGemSizeSlider, v)) {
        // Read when a gem is sized, so gems already out keep their size.
        Gems::minSize = v;
        Show(minGemSizeText, "Min Size: " + Shown(v));
    }
}

void OptionsScreen::maxGemSize()
{
    if (float v = 0; Read(maxGemSizeSlider, v)) {
        Gems::maxSize = v;
        Show(maxGemSizeText, "Max Size: " + Shown(v));
    }
}

void OptionsScreen::maxNumGems()
{
    if (float v = 0; Read(maxGemsSlider, v)) {
        // Drops the fraction, so 9.7 allows 9 gems. Lowering the limit removes none; spawning
        // waits until the count falls below it.
        Gems::maxGemsAutoCreated = static_cast<int>(std::trunc(v));
        Show(maxGemsText, "Num Gems: " + Shown(v) + " gems");
    }
}

void OptionsScreen::gemVelocity()
{
    if (float v = 0; Read(velocitySlider, v)) {
        // Reaches live gems as well: Move works out its speed from this value at each jitter, push
        // and collision.
        Gems::sizeOffset = v;
        Show(velocityText, "Spawn Time: " + Shown(v));
    }
}

// Applies every setting whether it moved or not, so while a slider is bound its value overrides
// whatever else was written to that setting.
void OptionsScreen::ApplyAll()
{
    typePercentage();
    gravityWeight();
    minGemSize();
    maxGemSize();
    maxNumGems();
    gemVelocity();
}

void OptionsScreen::Start()
{
    newScreen();
    // Run at once so that the settings and labels match the sliders before the first Update.
    ApplyAll();
}

void OptionsScreen::Update() { ApplyAll(); }

} // namespace velquin
