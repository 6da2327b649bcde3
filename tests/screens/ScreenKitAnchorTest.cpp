// What the kit makes of a piece's anchor on a phone taller than 16:9: a top piece keeps its
// distance from the top edge, a bottom piece from the bottom edge, a centred one its place, a
// filling one both distances; its children go with it. At 16:9 nothing moves.
#include <gtest/gtest.h>

#include "platform/app/Display.h"
#include "screens/ScreenKit.h"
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

} // namespace
} // namespace velquin
