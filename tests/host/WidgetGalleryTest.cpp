// A gallery of every widget the host draws (italics, bold, wrapping, Chinese text, opacity,
// rotation, scale, text input, toggle, slider), drawn headless for a person to look at. Runs
// only when VELQUIN_SCREENSHOTS names a folder to write it to:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='WidgetGalleryTest*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/Renderer.h"
#include "platform/engine/Widgets.h"
#include "screens/Theme.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::GameObject;
using platform::TextAlign;

void BuildGallery()
{
    GameObject& root = platform::Engine::Get().CreateObject("Gallery");
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Theme::Background);
    GameObject& card = Theme::Card(root, "TextCard", { 0, 560 }, { 960, 680 }, "Text");
    Theme::AddLabel(card, "Italic", "Say it <i>warmly</i>: \"You look <i>happy</i>!\"", { 0, 170 }, { 860, 60 });
    Theme::AddLabel(card, "Bold", "Bold and <i>bold italic</i>", { 0, 100 }, { 860, 60 }, Theme::BodySize, Theme::Text,
                    TextAlign::Left, true);
    Theme::AddLabel(card, "Wrapped",
                    "A long sentence that wraps at the width of its label, centred line by line, so that "
                    "nothing runs off the card.",
                    { 0, -20 }, { 860, 160 }, Theme::CaptionSize, Theme::TextMuted, TextAlign::Center);
    Theme::AddLabel(card, "Chinese", "你好！今天感觉怎么样？ Mixed with Latin.", { 0, -150 }, { 860, 60 });
    Theme::AddLabel(card, "Right", "Right aligned", { 0, -240 }, { 860, 60 }, Theme::CaptionSize, Theme::Primary,
                    TextAlign::Right);

    Theme::PrimaryButton(root, "Primary", "Continue", { 0, 80 });
    Theme::SecondaryButton(root, "Secondary", "Not now", { 0, -70 });
    GameObject& faded = Theme::Place(root, "Faded", { -250, -260 }, { 400, 140 });
    faded.AddComponent<platform::Panel>(Theme::Indigo, 24);
    faded.SetOpacity(0.4f);
    Theme::AddLabel(faded, "Text", "40% opacity", {}, { 360, 140 }, Theme::BodySize, Theme::OnPrimary,
                    TextAlign::Center, true);
    GameObject& turned = Theme::Place(root, "Turned", { 250, -260 }, { 300, 120 });
    turned.AddComponent<platform::Panel>(Theme::Accent, 24);
    turned.GetLayout().rotation = 12;
    turned.GetLayout().scale = { 1.2f, 1.2f, 1 };
    Theme::AddLabel(turned, "Text", "turned", {}, { 280, 120 }, Theme::BodySize, Theme::OnPrimary, TextAlign::Center);

    auto& input = Theme::Place(root, "Name", { 0, -460 }, { 880, 110 }).AddComponent<platform::TextInput>();
    input.placeholder = "Your name";
    auto& password = Theme::Place(root, "Password", { 0, -600 }, { 880, 110 }).AddComponent<platform::TextInput>();
    password.masked = true;
    password.text = "secret";
    Theme::Place(root, "On", { -300, -760 }, { 200, 80 }).AddComponent<platform::Toggle>().isOn = true;
    Theme::Place(root, "Off", { -60, -760 }, { 200, 80 }).AddComponent<platform::Toggle>();
    Theme::Place(root, "Volume", { 200, -880 }, { 500, 60 }).AddComponent<platform::Slider>().value = 0.3f;
    Theme::Place(root, "Swatch", { -330, -880 }, { 120, 60 }).AddComponent<platform::Image>(std::string {}, Theme::Accent);
}
const velquin::testing::TestScreen s_gallery("WidgetGallery", BuildGallery);

TEST(WidgetGalleryTest, EveryWidget)
{
    const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set VELQUIN_SCREENSHOTS to a folder to draw the widget gallery";
    testing::TestEngine t;
    t.LoadScreen("WidgetGallery");
    host::Renderer renderer;
    host::Renderer::Config config;
    config.headless = true;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    ASSERT_TRUE(renderer.Open(config)) << renderer.Error();
    ASSERT_TRUE(t.Click("Name"));
    t.engine().QueueText("Alex");
    t.Frame();
    renderer.Draw(t.engine());
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(renderer.SavePng((std::filesystem::path(folder) / "widget_gallery.png").string())) << renderer.Error();
}

} // namespace
} // namespace velquin
