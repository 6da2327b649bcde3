#include "screens/PromptPanel.h"

#include "game/PromptManager.h"
#include "game/ShowPromptScreen.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"

namespace velquin {

namespace {

constexpr platform::Color kCard = platform::Color::Rgb(255, 255, 255);
constexpr platform::Color kEdge = platform::Color::Rgb(30, 136, 229, 0.35f);
constexpr platform::Color kInk = platform::Color::Rgb(38, 50, 56);
constexpr float kMargin = 48;

} // namespace

void BuildPromptPanel(platform::GameObject& promptScreen)
{
    platform::Layout& layout = promptScreen.GetLayout();
    if (layout.size.x <= 0 || layout.size.y <= 0)
        layout.size = { 1000, 420 };

    auto* card = promptScreen.GetComponent<platform::Panel>();
    if (!card)
        card = &promptScreen.AddComponent<platform::Panel>(kCard, 36.0f);
    card->border = kEdge;
    card->borderWidth = 4;

    platform::GameObject& textObject = promptScreen.CreateChild("promptText");
    textObject.GetLayout().size = { layout.size.x - 2 * kMargin, layout.size.y - 2 * kMargin };
    auto& label = textObject.AddComponent<platform::Label>(std::string {}, 52.0f);
    label.color = kInk;
    label.align = platform::TextAlign::Center;
    label.wrap = true;

    auto& panel = promptScreen.AddComponent<ShowPromptScreen>();
    panel.prompt = label.GetRef<platform::Label>();
    panel.promptPanel = promptScreen.GetRef();

    // The manager normally comes with the screen (AddSharedManagers, which runs first and whose
    // copy has not woken yet while the screen is built); a panel on a screen without one must
    // not go without it.
    platform::Engine& engine = platform::Engine::Get();
    const platform::GameObject* waking = engine.FindAny("PromptManager");
    if (!PromptManager::instance && !(waking && !waking->IsDestroyed() && waking->GetComponent<PromptManager>())) {
        platform::GameObject& holder = engine.CreateObject("PromptManager");
        engine.MarkPersistent(holder);
        holder.AddComponent<PromptManager>();
    }
}

} // namespace velquin
