#include "screens/PromptPanel.h"

#include "game/ShowPromptScreen.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

constexpr platform::Color kEdge = platform::Color::Rgb(30, 136, 229, 0.35f);
constexpr float kMargin = 48;

} // namespace

void BuildPromptPanel(platform::GameObject& promptScreen)
{
    platform::Layout& layout = promptScreen.GetLayout();
    if (layout.size.x <= 0 || layout.size.y <= 0)
        layout.size = { 1000, 420 };

    auto* card = promptScreen.GetComponent<platform::Panel>();
    if (!card)
        card = &promptScreen.AddComponent<platform::Panel>(Theme::Surface, 36.0f);
    card->border = kEdge;
    card->borderWidth = 4;

    platform::Label& label = kit::AddLabel(
        promptScreen, { .name = "promptText", .size = { layout.size.x - 2 * kMargin, layout.size.y - 2 * kMargin }, .fontSize = 52 });

    auto& panel = promptScreen.AddComponent<ShowPromptScreen>();
    panel.prompt = label.GetRef<platform::Label>();
    panel.promptPanel = promptScreen.GetRef();

    // The manager normally comes with the screen's shared managers; a panel on a screen without
    // them must not go without it.
    EnsurePromptManager();
}

} // namespace velquin
