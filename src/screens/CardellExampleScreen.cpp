// The screen "CardellExample": a card with the title, the rate (HRtext) and its unit, clear of
// the overlay's menu (top left) and result field (bottom); then the tracker owner and the script.
#include "screens/CardellExampleScreen.h"

#include "heartrate/Cardell.h"
#include "heartrate/CardellExampleGUI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/Theme.h"

namespace velquin {

using platform::TextAlign;

void BuildCardellExample()
{
    auto& engine = platform::Engine::Get();
    platform::GameObject& root = engine.CreateObject(kCardellExampleScreen);
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Theme::Background);
    platform::GameObject& card = Theme::Card(root, "RateCard", { 0, -20 }, { 920, 700 }, "Heart rate");
    platform::Label& rate = Theme::AddLabel(card, "HRtext", "0.0", { 0, 20 }, { 860, 300 }, 112, Theme::Primary,
                                            TextAlign::Center, true);
    Theme::AddLabel(card, "Unit", "beats per minute, from this phone's tracker", { 0, -230 }, { 860, 120 },
                    Theme::CaptionSize, Theme::TextMuted, TextAlign::Center);

    auto& cardell = engine.CreateObject("Cardell").AddComponent<Cardell>();
    auto& script = root.AddComponent<CardellExampleGUI>();
    script.HRtext = rate.GetRef<platform::Label>();
    script.cardell = cardell.GetRef<Cardell>();
}

} // namespace velquin
