// The screen "CardellExample": a card with the title, the rate (HRtext) and its unit, clear of
// the overlay's menu (top left) and result field (bottom); then the tracker owner and the script.
#include "screens/CardellExampleScreen.h"

#include "heartrate/Cardell.h"
#include "heartrate/CardellExampleGUI.h"
#include "platform/engine/Engine.h"
#include "screens/ScreenKit.h"
#include "screens/Theme.h"

namespace velquin {

void BuildCardellExample()
{
    platform::GameObject& root = kit::AddScreen(kCardellExampleScreen);
    platform::GameObject& card =
        kit::AddCard(root, { .name = "RateCard", .title = "Heart rate", .at = { 0, -20 }, .size = { 920, 700 } });
    platform::Label& rate = kit::AddLabel(card, { .name = "HRtext",
                                                  .text = "0.0",
                                                  .at = { 0, 20 },
                                                  .size = { 860, 300 },
                                                  .fontSize = 112,
                                                  .colour = Theme::Primary,
                                                  .weight = kit::Weight::Bold });
    kit::AddLabel(card, { .name = "Unit",
                          .text = "beats per minute, from this phone's tracker",
                          .at = { 0, -230 },
                          .size = { 860, 120 },
                          .fontSize = Theme::CaptionSize,
                          .colour = Theme::TextMuted });

    auto& cardell = platform::Engine::Get().CreateObject("Cardell").AddComponent<Cardell>();
    auto& script = root.AddComponent<CardellExampleGUI>();
    script.HRtext = rate.GetRef<platform::Label>();
    script.cardell = cardell.GetRef<Cardell>();
}

} // namespace velquin
