// What the kit makes of a piece's anchor on a phone taller than 16:9: a top piece keeps its
// distance from the top edge, a bottom piece from the bottom edge, a centred one its place, a
// filling one both distances; its children go with it. At 16:9 nothing moves. And every screen's
// top bar keeps to the top edge, its main actions to the bottom, its full-screen panels fill it.
#include <gtest/gtest.h>

#include <string>

#include "account/PersistentVariables.h"
#include "game/PromptTestSupport.h"
#include "platform/app/Display.h"
#include "platform/store/Preferences.h"
#include "screens/ScreenKit.h"
#include "support/FakeSerialComponent.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using kit::Anchor;
using platform::Rect;

TEST(ScreenKitAnchorTest, EachAnchorKeepsItsEdgesOnEveryCanvas)
{
    const struct {
        Anchor anchor;
        float top, bottom; ///< of the piece on the 2400 canvas, from its centre, y up
    } cases[] = {
        { Anchor::Centre, 500, 300 },
        { Anchor::Top, 740, 540 },
        { Anchor::Bottom, 260, 60 },
        { Anchor::Fill, 740, 60 },
    };
    for (const auto& c : cases) {
        for (const int height : { 1920, 2400 }) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.anchor) << " at 1080x" << height);
            testing::TestEngine t;
            platform::Display::SetScreenSize(1080, height);
            platform::GameObject& root = kit::AddScreen("Anchored");
            EXPECT_EQ(root.GetLayout().size, (platform::Vec2 { 1080, static_cast<float>(height) }));
            // On the design canvas: 560 below the top edge (960) down to 660 below it.
            platform::GameObject& piece = kit::AddPanel(root, { .name = "Piece", .at = { 0, 400 }, .size = { 600, 200 }, .anchor = c.anchor });
            platform::GameObject& child = kit::AddPanel(piece, { .name = "Child", .at = { 0, 50 }, .size = { 100, 60 } });
            const Rect rect = piece.WorldRect();
            const float top = height == 1920 ? 500 : c.top, bottom = height == 1920 ? 300 : c.bottom;
            EXPECT_FLOAT_EQ(rect.centre.y + rect.size.y / 2, top);
            EXPECT_FLOAT_EQ(rect.centre.y - rect.size.y / 2, bottom);
            EXPECT_FLOAT_EQ(rect.size.x, 600);
            EXPECT_FLOAT_EQ(child.WorldRect().centre.y, rect.centre.y + 50) << "a child goes with its piece";
        }
    }
}

// A card that fills the canvas keeps its title along its top; a label, button, picture and box
// take their anchor the same way.
TEST(ScreenKitAnchorTest, EveryKindOfPieceTakesItsAnchor)
{
    testing::TestEngine t;
    platform::Display::SetScreenSize(1080, 2400);
    platform::GameObject& root = kit::AddScreen("Anchored");
    platform::GameObject& card = kit::AddCard(root, { .name = "Card", .title = "Title", .size = { 960, 1800 }, .anchor = Anchor::Fill });
    EXPECT_FLOAT_EQ(card.GetLayout().size.y, 2280);
    EXPECT_FLOAT_EQ(card.FindChild("Title")->GetLayout().position.y, 1140 - 70);
    const float top = 800 + 240, bottom = -800 - 240;
    EXPECT_FLOAT_EQ(kit::AddLabel(root, { .name = "L", .at = { 0, 800 }, .anchor = Anchor::Top }).Object().GetLayout().position.y, top);
    EXPECT_FLOAT_EQ(kit::AddButton(root, { .name = "B", .at = { 0, -800 }, .anchor = Anchor::Bottom }).Object().GetLayout().position.y, bottom);
    EXPECT_FLOAT_EQ(kit::AddImage(root, { .name = "I", .at = { 0, 800 }, .anchor = Anchor::Top }).Object().GetLayout().position.y, top);
    EXPECT_FLOAT_EQ(kit::Place(root, { "P", { 0, -800 }, {}, Anchor::Bottom }).GetLayout().position.y, bottom);
}

/// Where a screen's pieces sit, from the canvas's top and bottom edges.
struct Edges {
    float belowTop { 0 };    ///< from the top edge to the top piece's top
    float aboveBottom { 0 }; ///< from the bottom piece's bottom to the bottom edge
    bool fills { true };     ///< each full-screen panel is as tall as the canvas
};

struct ScreenCase {
    const char* screen;
    const char* mode; ///< the account mode the screen is opened in
    const char* top;
    const char* bottom;                               ///< empty: content only, centred
    std::initializer_list<const char*> fullScreen {}; ///< panels over the whole canvas
};

Edges Measure(const ScreenCase& c, int height)
{
    testing::TestEngine t;
    auto offline = prompttest::GoOffline();
    auto serial = testing::FakeSerialComponent::Install();
    platform::Preferences::SetCurrent(std::make_shared<platform::MemoryPreferences>());
    PersistentVariables::mode = c.mode;
    platform::Display::SetScreenSize(1080, height);
    t.LoadScreen(c.screen);
    t.Frame();
    Edges edges;
    const Rect top = t.Get(c.top).WorldRect();
    edges.belowTop = height / 2.0f - (top.centre.y + top.size.y / 2);
    if (*c.bottom) {
        const Rect bottom = t.Get(c.bottom).WorldRect();
        edges.aboveBottom = (bottom.centre.y - bottom.size.y / 2) + height / 2.0f;
    }
    for (const char* panel : c.fullScreen) {
        const Rect rect = t.Get(panel).WorldRect();
        edges.fills = edges.fills && rect.size.y == static_cast<float>(height) && rect.centre.y == 0;
    }
    return edges;
}

TEST(ScreenKitAnchorTest, EveryScreenKeepsItsBarsAtTheEdgesOfATallPhone)
{
    const ScreenCase cases[] = {
        { "V2-Login", "", "Logo", "toCorvaneWebsite" },
        { "ForgotPassword", "", "Logo", "" },
        { "MultiUser", "multi", "Logo", "SignOut" },
        { "Feedback", "user", "toBack", "", { "ConfirmationDialog", "FixEmailDialog" } },
        { "V2-CorvaneIntro", "user", "toFeedback", "SignedInBar" },
        { "V2-CorvaneIntro", "demo", "DemoBack", "SignedInBar" },
        { "PairMobileWithGlass", "user", "Title", "quitButton" },
        { "KelvoGame", "user", "quitButton", "nextRoundButtonObject", { "Backdrop", "Welcome Screen", "quitScreen", "ContScreen", "gameSummaryScreen", "bluetoothLostObject" } },
        { "Progress", "multi", "BackButton", "" },
        { "Play", "user", "banner", "buttons" },
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.mode);
        const Edges design = Measure(c, 1920);
        EXPECT_TRUE(design.fills);
        for (const int height : { 2340, 2400 }) {
            SCOPED_TRACE(height);
            const Edges tall = Measure(c, height);
            EXPECT_NEAR(tall.belowTop, design.belowTop, 1) << c.top << " keeps to the top edge";
            if (*c.bottom) {
                EXPECT_NEAR(tall.aboveBottom, design.aboveBottom, 1) << c.bottom << " keeps to the bottom edge";
            }
            EXPECT_TRUE(tall.fills) << "a full-screen panel fills the taller canvas";
        }
    }
}

} // namespace
} // namespace velquin
