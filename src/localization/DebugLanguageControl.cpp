#include "localization/DebugLanguageControl.h"

#include <algorithm>
#include <string>

#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/store/Resources.h"

namespace velquin {

using platform::SystemLanguage;

namespace {

constexpr float kStripX = -330;
constexpr float kStripY = -925;
constexpr float kStripWidth = 380;
constexpr float kStripHeight = 64;
constexpr platform::Color kStripColor = platform::Color::Rgb(33, 33, 33, 0.85f);
constexpr platform::Color kTextColor = platform::Color::Rgb(255, 255, 255);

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
    m_order.clear();
    std::vector<SystemLanguage> others;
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
    if (!m_strip)
        BuildStrip();
    if (platform::Label* label = debugLanguageText.Get())
        label->SetText(std::string(platform::SystemLanguageName(m_store->debugLanguage)));
}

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
    const int index = at == m_order.end() ? 0 : static_cast<int>(at - m_order.begin());
    store->debugLanguage = m_order[static_cast<std::size_t>(((index + steps) % count + count) % count)];
}

void DebugLanguageControl::BuildStrip()
{
    auto& engine = platform::Engine::Get();
    platform::GameObject& strip = Place(engine.CreateObject("DebugLanguagePanel"), kStripX, kStripY, kStripWidth,
                                        kStripHeight);
    strip.AddComponent<platform::Panel>(kStripColor, 16);
    m_strip = strip.GetRef();

    const auto self = GetRef<DebugLanguageControl>();
    auto addArrow = [&](const char* handler, const char* glyph, float x, int steps) {
        platform::GameObject& arrow = Place(strip.CreateChild(handler), x, 0, 64, kStripHeight - 8);
        arrow.AddComponent<platform::Panel>(platform::Color::Rgb(66, 66, 66), 12);
        arrow.AddComponent<platform::Button>().onClick.Add(handler, [self, steps] {
            if (DebugLanguageControl* control = self.Get())
                control->StepDebugLanguage(steps);
        });
        auto& label = Place(arrow.CreateChild("Text"), 0, 0, 64, kStripHeight - 8).AddComponent<platform::Label>(glyph, 36);
        label.color = kTextColor;
        label.bold = true;
    };
    addArrow("PreviousDebugLanguage", "<", -kStripWidth / 2 + 36, -1);
    addArrow("NextDebugLanguage", ">", kStripWidth / 2 - 36, 1);

    auto& text = Place(strip.CreateChild("debugLanguageText"), 0, 0, kStripWidth - 150, kStripHeight)
                     .AddComponent<platform::Label>("", 30);
    text.color = kTextColor;
    text.wrap = false;
    debugLanguageText = text.GetRef<platform::Label>();
}

} // namespace velquin
