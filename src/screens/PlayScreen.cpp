// "Play", the gem playground: the banner, the logo (which opens the options after taps), the
// pulsing hint, the back and options buttons, and the options panel with its sliders; then the
// handlers, the options' controller and the layout demo that places them all.
#include "screens/PlayScreen.h"

#include <string>

#include "account/ButtonHandlers.h"
#include "foundation/ObjectNames.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "playground/DemoPulse.h"
#include "playground/GemButtonEffect.h"
#include "playground/OptionsScreen.h"
#include "playground/ResizingDemo.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using kit::Call;
using kit::Weight;
using platform::GameObject;
using platform::Label;
using platform::TextAlign;
using platform::Vec2;

constexpr float kWidth = kit::kCanvas.x;
constexpr float kHeight = kit::kCanvas.y;
constexpr Vec2 kHintSize { 0.9f * kWidth, 0.06f * kHeight };
constexpr float kRowHeight = kit::kTouchTarget;

struct SliderRowDef {
    std::string slider {};
    std::string label {}; ///< empty for a fixed caption ("<slider>Caption")
    std::string caption {};
    float min { 0 };
    float max { 1 };
    float value { 0 };
    bool wholeNumbers { false };
};

// One slider of the tuning panel with the label above it.
void AddSliderRow(GameObject& panel, float y, const SliderRowDef& def)
{
    platform::Label& caption = kit::AddLabel(panel, { .name = def.label.empty() ? def.slider + "Caption" : def.label,
                                                      .text = def.caption,
                                                      .at = { 0, y + 50 },
                                                      .size = { 864, 56 }, // in line with the title
                                                      .align = TextAlign::Left,
                                                      .weight = Weight::Bold });
    auto& slider = kit::Place(panel, { def.slider, { 0, y - 35 }, { 840, 130 } }).AddComponent<platform::Slider>();
    slider.minValue = def.min;
    slider.maxValue = def.max;
    slider.wholeNumbers = def.wholeNumbers;
    slider.value = def.value;
    kit::NameBy(slider.Object(), caption.Object());
}

GameObject& AddOptionsPanel(GameObject& canvas, ButtonHandlers& handlers)
{
    // Between the banner and the hint button.
    GameObject& panel = kit::AddCard(canvas, { .name = OptionsScreen::PANEL_NAME,
                                               .title = "Options",
                                               .key = "play_options_text",
                                               .at = { 0, 105 },
                                               .size = { 960, 1420 } });
    using O = OptionsScreen;
    const SliderRowDef rows[] = {
        { .slider = O::TYPE_SLIDER_NAME, .caption = "Emoji Faces (%)", .max = 100, .value = 40, .wholeNumbers = true },
        { .slider = O::GRAVITY_SLIDER_NAME, .label = O::GRAVITY_TEXT_NAME, .caption = "Gravity Force: 0.07", .max = 0.3f, .value = 0.07f },
        { .slider = O::MIN_SIZE_SLIDER_NAME, .label = O::MIN_SIZE_TEXT_NAME, .caption = "Min Size: 0.5", .min = 0.25f, .max = 1.25f, .value = 0.5f },
        { .slider = O::MAX_SIZE_SLIDER_NAME, .label = O::MAX_SIZE_TEXT_NAME, .caption = "Max Size: 2.5", .min = 1.25f, .max = 4.0f, .value = 2.5f },
        { .slider = O::MAX_GEMS_SLIDER_NAME, .label = O::MAX_GEMS_TEXT_NAME, .caption = "Num Gems: 9 gems", .max = 30, .value = 9 },
        { .slider = O::VELOCITY_SLIDER_NAME, .label = O::VELOCITY_TEXT_NAME, .caption = "Spawn Time: 1.5", .min = 0.5f, .max = 5.0f, .value = 1.5f },
    };
    float y = 500;
    for (const SliderRowDef& row : rows) {
        AddSliderRow(panel, y, row);
        y -= 180;
    }
    kit::AddButton(panel, { .name = O::EXIT_BUTTON_NAME,
                            .text = "Done",
                            .key = "play_done_text",
                            .at = { 0, -610 },
                            .size = { 840, kit::kTouchTarget },
                            .onClick = { Call("ExitOptions", O::ExitOptions),
                                         Call("ExitOptionsScreen", handlers, &ButtonHandlers::ExitOptionsScreen) } });
    panel.SetActive(false);
    return panel;
}

/// The hint: the button carries the layout scale and the click; the inner face carries the
/// pulse, so that the pulse works on a scale of 1. A clear area as tall as a finger needs takes
/// the touches of the thin button.
GameObject& AddHint(GameObject& canvas, Label*& hintText)
{
    GameObject& hint = kit::Place(canvas, { "hintButton", {}, kHintSize });
    hint.AddComponent<platform::Button>();
    kit::AddPanel(hint, { .name = "TouchArea", .size = { kHintSize.x, 140 }, .colour = platform::Color { 1, 1, 1, 0 } });
    GameObject& face = kit::AddPanel(hint, { .name = "HintPulse",
                                             .size = kHintSize,
                                             .radius = kHintSize.y / 2,
                                             .border = Theme::Accent,
                                             .borderWidth = 4 });
    hintText = &kit::AddLabel(face, { .name = "HintText",
                                      .size = { kHintSize.x - 96, kHintSize.y - 24 },
                                      .fontSize = 50,
                                      .weight = Weight::Bold,
                                      .fit = kit::TextFit::Shrink });
    face.AddComponent<DemoPulse>().demoButton = face.GetRef();
    return hint;
}

GameObject& AddBanner(GameObject& canvas)
{
    GameObject& banner = kit::AddPanel(canvas, { .name = "banner", .size = { kWidth, 120 }, .colour = Theme::Primary });
    kit::AddLabel(banner, { .name = "Title",
                            .text = "Gem Playground",
                            .key = "play_title_text",
                            .size = { kWidth - 120, 110 },
                            .fontSize = Theme::HeadingSize,
                            .colour = Theme::OnPrimary,
                            .weight = Weight::Bold });
    return banner;
}

/// The phone's back key: closes the options when they are shown, else as the Back button.
void CloseOptionsOrGoBack(GameObject& panel, const platform::Ref<platform::Button>& back)
{
    GameObject* exit = panel.FindChild(OptionsScreen::EXIT_BUTTON_NAME);
    platform::Button* button = panel.ActiveInHierarchy() && exit ? exit->GetComponent<platform::Button>() : back.Get();
    if (button)
        button->Click();
}

} // namespace

void BuildPlay()
{
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& canvas = kit::AddScreen(ObjectNames::Canvas);

    // The size the layout is worked out from: 0.8 of the width high, so it scales by 1 on the
    // design canvas.
    GameObject& loginBox = kit::Place(canvas, { "loginBox", {}, { 0.8f * kWidth, 0.8f * kWidth } });
    GameObject& banner = AddBanner(canvas);
    GameObject& logo = kit::AddImage(canvas, { .name = "gemGameCorvaneLogo", .sprite = "playground/gem4", .size = { 180, 180 } })
                           .Object();
    auto& logoButton = logo.AddComponent<platform::Button>();
    kit::Name(logo, "play_title_text", "Gem Playground");
    Label* hintText = nullptr;
    GameObject& hint = AddHint(canvas, hintText);
    GameObject& row = kit::Place(canvas, { "buttons", {}, { kWidth, kRowHeight } });
    auto& back = kit::AddButton(row, { .name = "toBack",
                                       .text = "Back",
                                       .key = "play_back_text",
                                       .at = { -250, 0 },
                                       .size = { 440, kRowHeight },
                                       .style = kit::ButtonStyle::Outlined });
    auto& options = kit::AddButton(row, { .name = "enterOptions",
                                          .text = "Options",
                                          .key = "play_options_text",
                                          .at = { 250, 0 },
                                          .size = { 440, kRowHeight } });
    auto& optionsEffect = options.Object().AddComponent<GemButtonEffect>();

    // The components and their fields.
    auto& handlers = engine.CreateObject("ButtonHandlers").AddComponent<ButtonHandlers>();
    GameObject& panel = AddOptionsPanel(canvas, handlers);
    handlers.optionsPanel = panel.GetRef();
    handlers.gemGameCorvaneLogo = logo.GetRef();
    engine.CreateObject("OptionsScreen").AddComponent<OptionsScreen>();
    auto& demo = engine.CreateObject("ResizingDemo").AddComponent<ResizingDemo>();
    demo.loginBox = loginBox.GetRef();
    demo.buttons = row.GetRef();
    demo.logo = logo.GetRef();
    demo.banner = banner.GetRef();
    demo.hintButton = hint.GetRef();
    demo.hintText = hintText->Object().GetRef();
    // The child reads the hints in the app's language; the English ones are the defaults.
    for (std::size_t i = 0; i < demo.hints.size(); ++i)
        demo.hints[i] = LocalizationManager::Localized("play_hint_" + std::to_string(i + 1), demo.hints[i]);

    // The bindings.
    kit::Bind(logoButton, { Call("getOptionsScreen", handlers, &ButtonHandlers::getOptionsScreen) });
    kit::Bind(*hint.GetComponent<platform::Button>(), { Call("fader", demo, &ResizingDemo::fader) });
    kit::Bind(back, { Call("toBack", handlers, &ButtonHandlers::toBack) });
    kit::Bind(options, { Call("enterOptions", OptionsScreen::enterOptions),
                         Call("GemEffect", optionsEffect, &GemButtonEffect::GemEffect) });
    kit::BindBack(canvas, Call("Back", panel.GetRef(), [back = back.GetRef<platform::Button>()](GameObject& shown) {
                      CloseOptionsOrGoBack(shown, back);
                  }));
}

} // namespace velquin
