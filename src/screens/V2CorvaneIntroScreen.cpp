#include "screens/V2CorvaneIntroScreen.h"

#include <string>
#include <utility>

#include "account/PersistentVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "localization/LocalizedText.h"
#include "platform/Engine.h"
#include "platform/Media.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using platform::GameObject;
using platform::Label;
using platform::TextAlign;

constexpr float kCardWidth = 960;
constexpr float kCardHeight = 320;
constexpr float kHeadingSize = Theme::TitleSize - 6; // two lines of it fit above the cards
constexpr const char* kNoUserName = "Parent account";
constexpr platform::Color kPromoBackground = platform::Color::Rgb(231, 226, 212);

// A label that takes the text of `key` from the store when it appears; `label` carries the
// English text for a store that lacks the key.
platform::Label& Localize(platform::Label& label, const std::string& key)
{
    label.Object().AddComponent<LocalizedText>(key);
    return label;
}

// One app: a card-shaped button with its icon, title, one-line description and a chevron. The
// texts come from "chooser_<app>_title" and "chooser_<app>_description".
void AddAppButton(GameObject& canvas, const std::string& handler, float y, const std::string& icon,
                  const std::string& app, const std::string& title, const std::string& description)
{
    GameObject& card = Theme::Place(canvas, handler, { 0, y }, { kCardWidth, kCardHeight });
    auto& panel = card.AddComponent<platform::Panel>(Theme::Surface, Theme::CardRadius);
    panel.border = Theme::Border;
    panel.borderWidth = 2;
    auto& button = card.AddComponent<platform::Button>();
    button.onClick.Add(handler, [handler] { Shared::AlwaysTrace("V2-CorvaneIntro: " + handler + " pressed"); });

    const float left = -kCardWidth / 2;
    Theme::Place(card, "Icon", { left + 48 + 96, 0 }, { 192, 192 })
        .AddComponent<platform::Image>(icon).blocksTouches = false;
    const float textLeft = left + 48 + 192 + 44;
    const float textWidth = kCardWidth / 2 - 100 - textLeft;
    const float textX = textLeft + textWidth / 2;
    Localize(Theme::AddLabel(card, "Title", title, { textX, 38 }, { textWidth, 70 }, Theme::HeadingSize, Theme::Text,
                             TextAlign::Left, true),
             "chooser_" + app + "_title");
    Localize(Theme::AddLabel(card, "Description", description, { textX, -36 }, { textWidth, 60 },
                             Theme::CaptionSize + 2, Theme::TextMuted, TextAlign::Left),
             "chooser_" + app + "_description");
    Theme::Place(card, "Chevron", { kCardWidth / 2 - 72, 0 }, { 40, 56 })
        .AddComponent<platform::Image>("common/chevron").blocksTouches = false;
}

} // namespace

void BuildV2CorvaneIntro()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.GetLayout().size = { 1080, 1920 };
    canvas.AddComponent<platform::Panel>(Theme::Background);

    // Header: the product's mark and name, then the question this screen asks. The heading and
    // the question each have room for two lines: some languages need them.
    Theme::Place(canvas, "Logo", { -540 + Theme::Margin + 44, 830 }, { 88, 88 })
        .AddComponent<platform::Image>("common/velquin_logo");
    Theme::AddLabel(canvas, "AppName", "Velquin", { -540 + Theme::Margin + 112 + 200, 830 }, { 400, 70 }, 46,
                    Theme::PrimaryDark, TextAlign::Left, true);
    Localize(Theme::AddLabel(canvas, "Heading", "Choose an app", { 0, 702 }, { 960, 150 }, kHeadingSize,
                             Theme::Text, TextAlign::Left, true),
             "chooser_heading_text");
    Localize(Theme::AddLabel(canvas, "Subheading", "What would you like to do with your child today?", { 0, 568 },
                             { 960, 110 }, Theme::BodySize, Theme::TextMuted, TextAlign::Left),
             "chooser_subheading_text");

    AddAppButton(canvas, "HandleKelvo", 260, "chooser/kelvo", "kelvo", "Kelvo", "Emotion game on smart glasses");
    // Until navigation binds it: Kelvo opens the pairing screen.
    canvas.FindChild("HandleKelvo")->GetComponent<platform::Button>()->onClick.Add(
        "HandleKelvo", [] { platform::Screens::Load(Utils::ParentPairingScene); });
    AddAppButton(canvas, "HandleOrvid", -90, "chooser/orvid", "orvid", "Orvid", "Watch a short preview of Orvid");
    AddAppButton(canvas, "HandleTamsel", -440, "chooser/tamsel", "tamsel", "Tamsel",
                 "Watch a short preview of Tamsel");
    // Until navigation binds them: Orvid and Tamsel play their promo.
    for (const auto& [handler, clip] : { std::pair { "HandleOrvid", "orvid_promo_noaudio.mp4" },
                                         std::pair { "HandleTamsel", "tamsel_promo.mp4" } })
        canvas.FindChild(handler)->GetComponent<platform::Button>()->onClick.Add(handler, [clip = std::string(clip)] {
            platform::Media::Current().PlayFullScreenMovie(clip, kPromoBackground);
        });

    // The signed-in bar.
    GameObject& bar = Theme::Place(canvas, "SignedInBar", { 0, -780 }, { kCardWidth, 170 });
    bar.AddComponent<platform::Panel>(Theme::SurfaceTint, Theme::CardRadius);
    Theme::Place(bar, "Avatar", { -kCardWidth / 2 + 48 + 50, 0 }, { 100, 100 })
        .AddComponent<platform::Image>("common/avatar");
    const bool bNamed = PersistentVariables::current_user && !PersistentVariables::current_user->displayName.empty();
    const std::string name = bNamed ? PersistentVariables::current_user->displayName : std::string(kNoUserName);
    const float textLeft = -kCardWidth / 2 + 48 + 100 + 36;
    const float textWidth = kCardWidth / 2 - 48 - textLeft;
    Localize(Theme::AddLabel(bar, "SignedInAsText", "Signed in as ", { textLeft + textWidth / 2, 28 },
                             { textWidth, 46 }, Theme::CaptionSize, Theme::TextMuted, TextAlign::Left),
             "signed_in_as_text");
    Label& userName = Theme::AddLabel(bar, "UserNameText", name, { textLeft + textWidth / 2, -24 }, { textWidth, 60 },
                                      Theme::BodySize + 4, Theme::Text, TextAlign::Left, true);
    // A name is the adult's own; only the stand-in for a missing one is translated.
    if (!bNamed)
        Localize(userName, "chooser_no_user_name");
}

} // namespace velquin
