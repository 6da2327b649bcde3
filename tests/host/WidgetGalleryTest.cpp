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
#include "screens/ScreenKit.h"
#include "screens/Theme.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::GameObject;
using platform::TextAlign;

// Runs when the test loads the screen "WidgetGallery", under which s_gallery below registers it.
// Everything hangs off one root, and text placed on a card or panel is a child of it, so its
// position is given relative to that parent.
void BuildGallery()
{
    using kit::Weight;
    GameObject& root = kit::AddScreen("Gallery");
    GameObject& card = kit::AddCard(root, { .name = "TextCard", .title = "Text", .at = { 0, 560 }, .size = { 960, 680 } });
    // The <i> tags are part of the text itself; the marks are set on the label that AddLabel
    // returns, not among the fields passed in.
    kit::AddLabel(card, { .name = "Italic", .text = "Say it <i>warmly</i>: \"You look <i>happy</i>!\"", .at = { 0, 170 }, .size = { 860, 60 }, .align = TextAlign::Left }).marks = platform::TextMarks::Italics;
    kit::AddLabel(card, { .name = "Bold", .text = "Bold and <i>bold italic</i>", .at = { 0, 100 }, .size = { 860, 60 }, .align = TextAlign::Left, .weight = Weight::Bold }).marks = platform::TextMarks::Italics;
    kit::AddLabel(card, { .name = "Wrapped",
                          .text = "A long sentence that wraps at the width of its label, centred line by line, so that "
                                  "nothing runs off the card.",
                          .at = { 0, -20 },
                          .size = { 860, 160 },
                          .fontSize = Theme::CaptionSize,
                          .colour = Theme::TextMuted });
    kit::AddLabel(card, { .name = "Chinese", .text = "你好！今天感觉怎么样？ Mixed with Latin.", .at = { 0, -150 }, .size = { 860, 60 }, .align = TextAlign::Left });
    kit::AddLabel(card, { .name = "Right", .text = "Right aligned", .at = { 0, -240 }, .size = { 860, 60 }, .fontSize = Theme::CaptionSize, .colour = Theme::Primary, .align = TextAlign::Right });

    kit::AddButton(root, { .name = "Primary", .text = "Continue", .at = { 0, 80 } });
    kit::AddButton(root, { .name = "Secondary", .text = "Not now", .at = { 0, -70 }, .style = kit::ButtonStyle::Outlined });
    GameObject& faded = kit::AddPanel(root, { .name = "Faded", .at = { -250, -260 }, .size = { 400, 140 }, .colour = Theme::Indigo, .radius = 24 });
    // Only the panel gets an opacity. The label inside sets none, so the picture shows how a
    // parent's opacity reaches its child.
    faded.SetOpacity(0.4f);
    kit::AddLabel(faded, { .name = "Text", .text = "40% opacity", .size = { 360, 140 }, .colour = Theme::OnPrimary, .weight = Weight::Bold });
    GameObject& turned = kit::AddPanel(root, { .name = "Turned", .at = { 250, -260 }, .size = { 300, 120 }, .colour = Theme::Accent, .radius = 24 });
    // Rotation and scale go on the layout after the panel is made and leave its size alone: 300 by
    // 120 at a scale of 1.2 covers 360 by 144 before it is turned. The label is again a child
    // without a transform of its own.
    turned.GetLayout().rotation = 12;
    turned.GetLayout().scale = { 1.2f, 1.2f, 1 };
    kit::AddLabel(turned, { .name = "Text", .text = "turned", .size = { 280, 120 }, .colour = Theme::OnPrimary });

    // The test clicks this field by the name "Name" and types into it, so renaming it here breaks
    // the click there.
    auto& input = kit::Place(root, { "Name", { 0, -460 }, { 880, 110 } }).AddComponent<platform::TextInput>();
    input.placeholder = "Your name";
    auto& password = kit::Place(root, { "Password", { 0, -600 }, { 880, 110 } }).AddComponent<platform::TextInput>();
    password.masked = true;
    password.text = "secret";
    kit::Place(root, { "On", { -300, -760 }, { 200, 80 } }).AddComponent<platform::Toggle>().isOn = true;
    kit::Place(root, { "Off", { -60, -760 }, { 200, 80 } }).AddComponent<platform::Toggle>();
    kit::Place(root, { "Volume", { 200, -880 }, { 500, 60 } }).AddComponent<platform::Slider>().value = 0.3f;
    kit::AddImage(root, { .name = "Swatch", .at = { -330, -880 }, .size = { 120, 60 }, .tint = Theme::Accent });
}
// Constructed before main runs, so the screen is known by the time the test asks for it. The name
// must match the one given to LoadScreen.
const velquin::testing::TestScreen s_gallery("WidgetGallery", BuildGallery);

TEST(WidgetGalleryTest, EveryWidget)
{
    const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
    // An unset and an empty variable both skip, and the skip leaves the test before an engine or
    // renderer is created.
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
    // The click comes first so that the field is the one being typed into. The text is only
    // queued, so a frame has to run before Draw for it to show in the picture.
    t.engine().QueueText("Alex");
    t.Frame();
    renderer.Draw(t.engine());
    // Creates missing parent folders too and accepts a folder that is already there; an older
    // widget_gallery.png in it is replaced.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(renderer.SavePng((std::filesystem::path(folder) / "widget_gallery.png").string())) << renderer.Error();
}

} // namespace
} // namespace velquin
