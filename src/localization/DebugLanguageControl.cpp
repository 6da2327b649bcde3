/*
 * Draws a small language switch over the current screen and writes the chosen language into the
 * localization store, which notices the change in its own update. Build must come first, since it
 * supplies the store and the stepping order; until then Update does nothing. Each frame Update
 * replaces a strip placed for another canvas size, builds one if none is alive, and copies the
 * store's debug language into the label. The arrows change only the store's field, never the label
 * directly.
 */
#include "localization/DebugLanguageControl.h"

#include <algorithm>
#include <string>

#include "localization/LocalizationManager.h"
#include "platform/app/App.h"
#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/store/Resources.h"

namespace velquin {

using platform::SystemLanguage;

namespace {

// At a text scale of 1, in the canvas's bottom left corner.
constexpr float kStripMargin = 20;
constexpr float kStripBottom = 3;
constexpr float kStripWidth = 380;
constexpr float kStripHeight = 64;
constexpr platform::Color kStripColor = platform::Color::Rgb(33, 33, 33, 0.85f);
constexpr platform::Color kTextColor = platform::Color::Rgb(255, 255, 255);

// The position is the object's centre, measured from the centre of its parent or canvas. The same
// object is returned so that a component can be added in the same expression.
platform::GameObject& Place(platform::GameObject& object, float x, float y, float w, float h)
{
    object.GetLayout().position = { x, y };
    object.GetLayout().size = { w, h };
    return object;
}

} // namespace

void DebugLanguageControl::Build(platform::Ref<LocalizationManager> store)
{
    m_store = std::move(store);
    // Cleared so that a second Build does not list the languages twice.
    m_order.clear();
    std::vector<SystemLanguage> others;
    // Relies on the language values running without gaps from 0 to Unknown. Both groups keep that
    // order, and a language is tested under its own name, without first being standardized.
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        const std::string path = std::string(LocalizationManager::PACKED_FOLDER) + LocalizationManager::FILE_PREFIX +
                                 std::string(platform::SystemLanguageName(language));
        (platform::Resources::LoadText(path) ? m_order : others).push_back(language);
    }
    m_order.insert(m_order.end(), others.begin(), others.end());
}

void DebugLanguageControl::Update()
{
    if (!m_store)
        return;
    const platform::Vec2 canvas = platform::Display::Canvas();
    // The reference is emptied right after the destroy, so the test below builds the replacement
    // in this same frame.
    if (platform::GameObject* strip = m_strip.Get(); strip && (canvas.x != m_canvas.x || canvas.y != m_canvas.y)) {
        platform::Engine::Get().Destroy(*strip); // a window of another shape: again in its corner
        m_strip = {};
    }
    if (!m_strip)
        BuildStrip();
    // Written every frame because the store may change the value itself, for example from
    // ChineseTraditional to Chinese.
    if (platform::Label* label = debugLanguageText.Get())
        label->SetText(std::string(platform::SystemLanguageName(m_store->debugLanguage)));
}

// The strip is a root object rather than a child of this component's object, so it has to be
// destroyed explicitly.
void DebugLanguageControl::OnDestroy()
{
    if (platform::GameObject* strip = m_strip.Get())
        platform::Engine::Get().Destroy(*strip);
}

void DebugLanguageControl::StepDebugLanguage(int steps)
{
    LocalizationManager* store = m_store.Get();
    if (!store || m_order.empty())
        return;
    const auto count = static_cast<int>(m_order.size());
    auto at = std::find(m_order.begin(), m_order.end(), store->debugLanguage);
    // A language that is not in the order counts as standing at the first place.
    const int index = at == m_order.end() ? 0 : static_cast<int>(at - m_order.begin());
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With 5 languages, index 0 and steps -1, this gives (-1 + 5) % 5 = 4, the last
    // one.
    store->debugLanguage = m_order[static_cast<std::size_t>(((index + steps) % count + count) % count)];
}

void DebugLanguageControl::BuildStrip()
{
    // The strip grows with the adult's text size, as the screens' texts do, up to the canvas's width.
    const float scale = std::clamp(platform::App().accessibility.fontScale, platform::AccessibilityFacts::kMinFontScale,
                                   platform::AccessibilityFacts::kMaxFontScale);
    const platform::Vec2 canvas = platform::Display::Canvas();
    // Remembered for Update, which rebuilds the strip once the canvas differs from this size.
    m_canvas = canvas;
    const float width = std::min(kStripWidth * scale, canvas.x - 2 * kStripMargin);
    const float height = kStripHeight * scale;
    const float arrow = 64 * scale;
    auto& engine = platform::Engine::Get();
    // On a 1000 by 600 canvas at scale 1 the centre is (-500 + 20 + 190, -300 + 3 + 32) = (-290,
    // -265), which leaves 20 free at the left and 3 at the bottom.
    platform::GameObject& strip =
        Place(engine.CreateObject("DebugLanguagePanel"), -canvas.x / 2 + kStripMargin + width / 2,
              -canvas.y / 2 + kStripBottom + height / 2, width, height);
    strip.AddComponent<platform::Panel>(kStripColor, 16 * scale);
    m_strip = strip.GetRef();

    const auto self = GetRef<DebugLanguageControl>();
    // The click handler captures self and steps by value because it outlives this function, and it
    // checks the reference on each press in case the control is gone.
    auto addArrow = [&](const char* handler, const char* glyph, float x, int steps) {
        platform::GameObject& arrowButton = Place(strip.CreateChild(handler), x, 0, arrow, height - 8 * scale);
        arrowButton.AddComponent<platform::Panel>(platform::Color::Rgb(66, 66, 66), 12 * scale);
        arrowButton.AddComponent<platform::Button>().onClick.Add(handler, [self, steps] {
            if (DebugLanguageControl* control = self.Get())
                control->StepDebugLanguage(steps);
        });
        auto& label = Place(arrowButton.CreateChild("Text"), 0, 0, arrow, height - 8 * scale)
                          .AddComponent<platform::Label>(glyph, 36 * scale);
        label.color = kTextColor;
        label.bold = true;
    };
    // At width 380 and scale 1 the left arrow is centred at -190 + 4 + 32 = -154 and ends at -122.
    // The name's box is 380 - 128 - 22 = 230 wide, so it starts at -115, 7 clear of the arrow.
    addArrow("PreviousDebugLanguage", "<", -width / 2 + 4 * scale + arrow / 2, -1);
    addArrow("NextDebugLanguage", ">", width / 2 - 4 * scale - arrow / 2, 1);

    // A long name ("ChineseTraditional") is drawn smaller rather than past the arrows.
    auto& text = Place(strip.CreateChild("debugLanguageText"), 0, 0, width - 2 * arrow - 22 * scale, height)
                     .AddComponent<platform::Label>("", 30 * scale);
    text.color = kTextColor;
    text.wrap = false;
    text.bestFit = true;
    debugLanguageText = text.GetRef<platform::Label>();
}

} // namespace velquin
