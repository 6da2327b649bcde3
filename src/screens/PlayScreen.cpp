#include "screens/PlayScreen.h"

#include <string>

#include "account/ButtonHandlers.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "playground/DemoPulse.h"
#include "playground/GemButtonEffect.h"
#include "playground/OptionsScreen.h"
#include "playground/ResizingDemo.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using platform::GameObject;
using platform::Label;
using platform::TextAlign;
using platform::Vec2;

constexpr float kWidth = 1080;
constexpr float kHeight = 1920;
constexpr Vec2 kHintSize { 0.9f * kWidth, 0.06f * kHeight };
constexpr float kRowHeight = 130;

// One slider of the tuning panel with the label above it; `labelName` empty for a fixed caption.
platform::Slider& AddSliderRow(GameObject& panel, float y, const std::string& sliderName, const std::string& labelName,
                               const std::string& caption, float min, float max, float value, bool whole = false)
{
    Theme::AddLabel(panel, labelName.empty() ? sliderName + "Caption" : labelName, caption, { 0, y + 50 },
                    { 864, 56 }, Theme::BodySize, Theme::Text, TextAlign::Left, true); // in line with the title
    auto& slider = Theme::Place(panel, sliderName, { 0, y - 35 }, { 840, 130 }).AddComponent<platform::Slider>();
    slider.minValue = min;
    slider.maxValue = max;
    slider.wholeNumbers = whole;
    slider.value = value;
    return slider;
}

GameObject& BuildOptionsPanel(GameObject& canvas)
{
    // Between the banner and the hint button.
    GameObject& panel = Theme::Card(canvas, OptionsScreen::PANEL_NAME, { 0, 105 }, { 960, 1420 }, "Options");
    panel.FindChild("Title")->AddComponent<LocalizedText>("play_options_text");
    float y = 500;
    constexpr float kRow = 180;
    AddSliderRow(panel, y, OptionsScreen::TYPE_SLIDER_NAME, "", "Emoji Faces (%)", 0, 100, 40, true);
    AddSliderRow(panel, y -= kRow, OptionsScreen::GRAVITY_SLIDER_NAME, OptionsScreen::GRAVITY_TEXT_NAME,
                 "Gravity Force: 0.07", 0, 0.3f, 0.07f);
    AddSliderRow(panel, y -= kRow, OptionsScreen::MIN_SIZE_SLIDER_NAME, OptionsScreen::MIN_SIZE_TEXT_NAME,
                 "Min Size: 0.5", 0.25f, 1.25f, 0.5f);
    AddSliderRow(panel, y -= kRow, OptionsScreen::MAX_SIZE_SLIDER_NAME, OptionsScreen::MAX_SIZE_TEXT_NAME,
                 "Max Size: 2.5", 1.25f, 4.0f, 2.5f);
    AddSliderRow(panel, y -= kRow, OptionsScreen::MAX_GEMS_SLIDER_NAME, OptionsScreen::MAX_GEMS_TEXT_NAME,
                 "Num Gems: 9 gems", 0, 30, 9);
    AddSliderRow(panel, y -= kRow, OptionsScreen::VELOCITY_SLIDER_NAME, OptionsScreen::VELOCITY_TEXT_NAME,
                 "Spawn Time: 1.5", 0.5f, 5.0f, 1.5f);
    Theme::PrimaryButton(panel, OptionsScreen::EXIT_BUTTON_NAME, "Done", { 0, -610 }, { 840, 140 });
    panel.FindPath(std::string(OptionsScreen::EXIT_BUTTON_NAME) + "/Text")->AddComponent<LocalizedText>("play_done_text");
    panel.SetActive(false);
    return panel;
}

} // namespace

void BuildPlay()
{
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.GetLayout().size = { kWidth, kHeight };
    canvas.AddComponent<platform::Panel>(Theme::Background);

    // The size the layout is worked out from: 0.8 of the width high, so it scales by 1 on the
    // design canvas.
    GameObject& loginBox = Theme::Place(canvas, "loginBox", {}, { 0.8f * kWidth, 0.8f * kWidth });

    GameObject& banner = Theme::Place(canvas, "banner", {}, { kWidth, 120 });
    banner.AddComponent<platform::Panel>(Theme::Primary);
    Theme::AddLabel(banner, "Title", "Gem Playground", {}, { kWidth - 120, 110 }, Theme::HeadingSize, Theme::OnPrimary,
                    TextAlign::Center, true)
        .Object()
        .AddComponent<LocalizedText>("play_title_text");

    GameObject& logo = Theme::Place(canvas, "gemGameCorvaneLogo", {}, { 180, 180 });
    logo.AddComponent<platform::Image>("playground/gem4");
    auto& logoButton = logo.AddComponent<platform::Button>();

    // The hint: the button carries the layout scale and the click; the inner face carries the
    // pulse, so that the pulse works on a scale of 1. A clear area as tall as a finger needs
    // takes the touches of the thin button.
    GameObject& hint = Theme::Place(canvas, "hintButton", {}, kHintSize);
    auto& hintButton = hint.AddComponent<platform::Button>();
    Theme::Place(hint, "TouchArea", {}, { kHintSize.x, 140 }).AddComponent<platform::Panel>(platform::Color { 1, 1, 1, 0 });
    GameObject& face = Theme::Place(hint, "HintPulse", {}, kHintSize);
    auto& facePanel = face.AddComponent<platform::Panel>(Theme::Surface, kHintSize.y / 2);
    facePanel.border = Theme::Accent;
    facePanel.borderWidth = 4;
    Label& hintText = Theme::AddLabel(face, "HintText", "", {}, { kHintSize.x - 96, kHintSize.y - 24 }, 50,
                                      Theme::Text, TextAlign::Center, true);
    hintText.bestFit = true;
    auto& pulse = face.AddComponent<DemoPulse>();
    pulse.demoButton = face.GetRef();

    GameObject& row = Theme::Place(canvas, "buttons", {}, { kWidth, kRowHeight });
    auto& back = Theme::SecondaryButton(row, "toBack", "Back", { -250, 0 }, { 440, 130 });
    back.Object().FindChild("Text")->AddComponent<LocalizedText>("play_back_text");
    auto& options = Theme::PrimaryButton(row, "enterOptions", "Options", { 250, 0 }, { 440, 130 });
    options.Object().FindChild("Text")->AddComponent<LocalizedText>("play_options_text");
    auto& optionsEffect = options.Object().AddComponent<GemButtonEffect>();

    GameObject& panel = BuildOptionsPanel(canvas);

    // The components and their fields.
    auto& handlers = engine.CreateObject("ButtonHandlers").AddComponent<ButtonHandlers>();
    handlers.optionsPanel = panel.GetRef();
    handlers.gemGameCorvaneLogo = logo.GetRef();
    engine.CreateObject("OptionsScreen").AddComponent<OptionsScreen>();
    auto& demo = engine.CreateObject("ResizingDemo").AddComponent<ResizingDemo>();
    demo.loginBox = loginBox.GetRef();
    demo.buttons = row.GetRef();
    demo.logo = logo.GetRef();
    demo.banner = banner.GetRef();
    demo.hintButton = hint.GetRef();
    demo.hintText = hintText.Object().GetRef();
    // The child reads the hints in the app's language; the English ones are the defaults.
    for (std::size_t i = 0; i < demo.hints.size(); ++i)
        demo.hints[i] = LocalizationManager::Localized("play_hint_" + std::to_string(i + 1), demo.hints[i]);

    // The bindings.
    auto handlersRef = handlers.GetRef<ButtonHandlers>();
    logoButton.onClick.Add("getOptionsScreen", [handlersRef] {
        if (auto* h = handlersRef.Get())
            h->getOptionsScreen();
    });
    auto demoRef = demo.GetRef<ResizingDemo>();
    hintButton.onClick.Add("fader", [demoRef] {
        if (auto* d = demoRef.Get())
            d->fader();
    });
    back.onClick.Add("toBack", [handlersRef] {
        if (auto* h = handlersRef.Get())
            h->toBack();
    });
    auto effectRef = optionsEffect.GetRef<GemButtonEffect>();
    options.onClick.Add("enterOptions", [] { OptionsScreen::enterOptions(); });
    options.onClick.Add("GemEffect", [effectRef] {
        if (auto* e = effectRef.Get())
            e->GemEffect();
    });
    // The phone's back key: closes the options when they are shown, else as the Back button.
    engine.SetBackAction(canvas, [panelRef = panel.GetRef(), exitRef = panel.FindChild(OptionsScreen::EXIT_BUTTON_NAME)->GetRef(),
                                  backRef = back.Object().GetRef()] {
        const platform::ObjectRef& button = panelRef && panelRef->ActiveInHierarchy() ? exitRef : backRef;
        if (auto* b = button ? button->GetComponent<platform::Button>() : nullptr)
            b->Click();
    });
    auto& exit = *panel.FindChild(OptionsScreen::EXIT_BUTTON_NAME)->GetComponent<platform::Button>();
    exit.onClick.Add("ExitOptions", [] { OptionsScreen::ExitOptions(); });
    exit.onClick.Add("ExitOptionsScreen", [handlersRef] {
        if (auto* h = handlersRef.Get())
            h->ExitOptionsScreen();
    });
}

} // namespace velquin
