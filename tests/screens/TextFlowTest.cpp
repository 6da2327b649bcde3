// The kit's text flow on a small screen of its own, measured by the widths' estimate (no
// renderer): a card with a heading that wraps, a toggle row, a button with a hint hung under it,
// and a button below the card. At a text scale of 1 nothing moves; at 2 each text's box holds it
// and what is below moves down by as much, keeping the gaps; a column taller than the canvas
// scrolls; on a tall phone the room its anchors opened is taken before anything moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Widgets.h"
#include "screens/ScreenKit.h"
#include "screens/TextFlow.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::GameObject;

void BuildFlowScreen()
{
    GameObject& root = kit::AddScreen("FlowScreen");
    GameObject& card = kit::AddCard(root, { .name = "Card", .at = { 0, 400 }, .size = { 960, 700 } });
    kit::AddLabel(card, { .name = "Heading",
                          .text = "A heading long enough to take two lines at this width",
                          .at = { 0, 250 },
                          .size = { 880, 120 } });
    kit::AddLabel(card, { .name = "Left", .text = "On", .at = { -300, 100 }, .size = { 200, 100 } });
    kit::AddLabel(card, { .name = "Right", .text = "Remember me", .at = { 100, 100 }, .size = { 500, 100 } });
    platform::Button& button = kit::AddButton(card, { .name = "Go", .text = "Go", .at = { 0, -100 }, .size = { 880, 144 } });
    kit::AddLabel(button.Object(), { .name = "Hint", .text = "What going does", .at = { 0, -130 }, .size = { 880, 60 } });
    kit::AddButton(root, { .name = "Below", .text = "Below", .at = { 0, -200 }, .size = { 880, 144 } });
    kit::AddLabel(root, { .name = "Beside", .text = "x", .at = { 0, 900 }, .size = { 100, 100 } });
}
const testing::TestScreen s_flow("FlowScreen", BuildFlowScreen);

void BuildTallScreen()
{
    GameObject& root = kit::AddScreen("TallFlowScreen");
    for (int i = 0; i < 8; ++i)
        kit::AddLabel(root, { .name = "Line" + std::to_string(i),
                              .text = "A line of text that wraps once it is twice as large",
                              .at = { 0, 800 - 220.0f * i },
                              .size = { 960, 200 } });
}
const testing::TestScreen s_tall("TallFlowScreen", BuildTallScreen);

struct Box {
    float top, bottom;
};
Box BoxOf(testing::TestEngine& t, const char* path)
{
    const platform::Rect r = t.Get(path).WorldRect();
    return { r.centre.y + r.size.y / 2, r.centre.y - r.size.y / 2 };
}

float TextHeight(testing::TestEngine& t, const char* path)
{
    const auto* label = t.Get(path).GetComponent<platform::Label>();
    return platform::MeasureText(label->text, label->fontSize, label->bold, t.Get(path).GetLayout().size.x).height;
}

TEST(TextFlowTest, AtScaleOneNothingMoves)
{
    testing::TestEngine t;
    t.LoadScreen("FlowScreen");
    t.Frame();
    t.Frame();
    EXPECT_FLOAT_EQ(t.Get("Card").GetLayout().position.y, 400);
    EXPECT_FLOAT_EQ(t.Get("Card").GetLayout().size.y, 700);
    EXPECT_FLOAT_EQ(t.Get("Heading").GetLayout().size.y, 120);
    EXPECT_FLOAT_EQ(t.Get("Go").GetLayout().position.y, -100);
    EXPECT_FLOAT_EQ(t.Get("Below").GetLayout().position.y, -200);
    EXPECT_EQ(t.Get("FlowScreen").GetComponent<kit::TextFlow>()->Overflow(), 0);
}

TEST(TextFlowTest, AtScaleTwoEachTextFitsAndWhatIsBelowMovesDownKeepingTheGaps)
{
    testing::TestEngine t;
    t.app().accessibility.fontScale = 2;
    t.LoadScreen("FlowScreen");
    t.Frame();
    t.Frame();
    for (const char* path : { "Heading", "Right", "Go/Text", "Go/Hint", "Below/Text" })
        EXPECT_GE(t.Get(path).GetLayout().size.y + 0.5f, TextHeight(t, path)) << path;
    const Box card = BoxOf(t, "Card"), heading = BoxOf(t, "Heading"), left = BoxOf(t, "Left"), right = BoxOf(t, "Right");
    const Box go = BoxOf(t, "Go"), hint = BoxOf(t, "Go/Hint"), below = BoxOf(t, "Below");
    EXPECT_FLOAT_EQ(card.top, 750);                               // the card keeps its top and grows down
    EXPECT_NEAR(heading.top, 750 - 40, 0.01);                     // the builder's gaps stay
    EXPECT_NEAR(left.top, right.top, 0.01);                       // a row moves together
    EXPECT_NEAR(heading.bottom - right.top, 40, 0.01);            // the heading's gap to the row
    EXPECT_NEAR(right.bottom - go.top, 78, 0.01);                 // and the row's to the button
    EXPECT_NEAR(go.bottom - hint.top, 28, 0.01);                  // the hint hangs under it as built
    EXPECT_GE(go.bottom - card.bottom, 0);                        // the button stays on the card
    EXPECT_GE(hint.bottom, below.top - 0.01f);                    // the hint pushes the next button down
    EXPECT_FLOAT_EQ(t.Get("Beside").GetLayout().position.y, 900); // nothing above it grew
}

TEST(TextFlowTest, AShorterTextTakesThePiecesBackAndAScreenCodeMoveIsKept)
{
    testing::TestEngine t;
    t.app().accessibility.fontScale = 2;
    t.LoadScreen("FlowScreen");
    t.Frame();
    t.Frame();
    ASSERT_GT(t.Get("Heading").GetLayout().size.y, 120);
    t.Get("Heading").GetComponent<platform::Label>()->SetText("Hi");
    t.Get("Right").GetComponent<platform::Label>()->SetText("On");
    t.Get("Go/Text").GetComponent<platform::Label>()->SetText("");
    t.Get("Go/Hint").GetComponent<platform::Label>()->SetText("");
    t.Get("Below/Text").GetComponent<platform::Label>()->SetText("");
    t.Get("Beside").GetLayout().position.y = 850; // moved by the screen's own code
    t.Frame();
    EXPECT_FLOAT_EQ(t.Get("Heading").GetLayout().size.y, 120);
    EXPECT_FLOAT_EQ(t.Get("Card").GetLayout().size.y, 700);
    EXPECT_FLOAT_EQ(t.Get("Go").GetLayout().position.y, -100);
    EXPECT_FLOAT_EQ(t.Get("Below").GetLayout().position.y, -200);
    EXPECT_FLOAT_EQ(t.Get("Beside").GetLayout().position.y, 850);
}

// The flow follows what other code changed, so a still screen asks the host for no frame of its
// own (it would keep the host from sleeping).
TEST(TextFlowTest, AStillScreenAsksForNoFrameOfItsOwn)
{
    testing::TestEngine t;
    t.app().accessibility.fontScale = 2;
    t.LoadScreen("FlowScreen");
    t.Frame();
    t.Frame();
    EXPECT_TRUE(std::isinf(t.engine().NextFrameNeed().at));
    t.Get("Heading").GetComponent<platform::Label>()->SetText("Hi"); // changed by a frame that runs
    t.Frame();
    EXPECT_FLOAT_EQ(t.Get("Heading").GetLayout().size.y, 120);
}

TEST(TextFlowTest, AColumnTallerThanTheCanvasScrollsWithinItsLength)
{
    testing::TestEngine t;
    t.app().accessibility.fontScale = 2;
    t.LoadScreen("TallFlowScreen");
    t.Frame();
    t.Frame();
    auto& flow = *t.Get("TallFlowScreen").GetComponent<kit::TextFlow>();
    ASSERT_GT(flow.Overflow(), 0);
    const float top = t.Get("Line0").GetLayout().position.y;
    const float last = BoxOf(t, "Line7").bottom;
    EXPECT_LT(last, -960);
    flow.ScrollBy(1e6f); // as far as it goes: the last line and the page's margin show
    EXPECT_FLOAT_EQ(flow.Scrolled(), flow.Overflow());
    EXPECT_NEAR(BoxOf(t, "Line7").bottom, -960 + 60, 0.5);
    EXPECT_NEAR(t.Get("Line0").GetLayout().position.y, top + flow.Overflow(), 0.01);
    flow.ScrollBy(-1e6f);
    EXPECT_EQ(flow.Scrolled(), 0);
    EXPECT_FLOAT_EQ(t.Get("Line0").GetLayout().position.y, top);
    // A finger's drag up the page scrolls it by as much; one on a list of its own leaves the page.
    t.engine().QueueTouch({ 0, { 0, -400 }, platform::TouchPhase::Began });
    t.Frame();
    t.engine().QueueTouch({ 0, { 0, -300 }, platform::TouchPhase::Moved });
    t.Frame();
    t.engine().QueueTouch({ 0, { 0, -300 }, platform::TouchPhase::Ended });
    t.Frame();
    EXPECT_NEAR(flow.Scrolled(), std::min(100.0f, flow.Overflow()), 0.01);
    t.Get("Line2").AddComponent<platform::ScrollList>();
    const float before = flow.Scrolled();
    const platform::Vec2 onList = t.Get("Line2").WorldRect().centre;
    t.engine().QueueTouch({ 0, onList, platform::TouchPhase::Began });
    t.Frame();
    t.engine().QueueTouch({ 0, { onList.x, onList.y + 50 }, platform::TouchPhase::Moved });
    t.Frame();
    EXPECT_EQ(flow.Scrolled(), before);
}

// A title at the top edge, a text in the middle and a button at the bottom edge.
void BuildAnchoredScreen()
{
    GameObject& root = kit::AddScreen("AnchoredFlowScreen");
    kit::AddLabel(root, { .name = "Title",
                          .text = "A title that takes two lines once it is twice as large",
                          .at = { 0, 700 },
                          .size = { 960, 100 },
                          .anchor = kit::Anchor::Top });
    kit::AddLabel(root, { .name = "Middle", .text = "Words", .at = { 0, 560 }, .size = { 960, 100 } });
    kit::AddButton(root, { .name = "Action", .text = "Go", .at = { 0, 380 }, .size = { 880, 144 }, .anchor = kit::Anchor::Bottom });
}
const testing::TestScreen s_anchored("AnchoredFlowScreen", BuildAnchoredScreen);

TEST(TextFlowTest, OnATallPhoneTheRoomTheAnchorsOpenedIsTakenFirst)
{
    for (const int height : { 1920, 2000, 2400 }) {
        SCOPED_TRACE(height);
        testing::TestEngine t;
        t.app().accessibility.fontScale = 2;
        platform::Display::SetScreenSize(1080, height);
        t.LoadScreen("AnchoredFlowScreen");
        t.Frame();
        t.Frame();
        const float extra = static_cast<float>(height - 1920);
        const float grows = t.Get("Title").GetLayout().size.y - 100;
        ASSERT_GT(grows, 60) << "the title takes another line";
        // The title grows down into the room above the middle text (half the extra height), the
        // middle text into the room above the button (the other half).
        const float middleDown = std::max(0.0f, grows - extra / 2);
        EXPECT_NEAR(BoxOf(t, "Middle").top, 610 - middleDown, 0.01);
        const float actionDown = std::max(0.0f, middleDown + (t.Get("Middle").GetLayout().size.y - 100) - extra / 2);
        EXPECT_NEAR(BoxOf(t, "Action").top, 452 - extra / 2 - actionDown, 0.01);
    }
}

/// The list's height in the list screen below; its bottom is 48 px above the action's top.
float s_listHeight = 1280;

// A title at the top edge, a list filling the room under it and an action at the bottom edge,
// as the child picker has them.
void BuildListScreen()
{
    GameObject& root = kit::AddScreen("ListFlowScreen");
    kit::AddLabel(root, { .name = "Title",
                          .text = "A title that takes two lines once it is twice as large",
                          .at = { 0, 700 },
                          .size = { 960, 100 },
                          .anchor = kit::Anchor::Top });
    kit::Place(root, { "List", { 0, -680 + s_listHeight / 2 }, { 960, s_listHeight }, kit::Anchor::Fill })
        .AddComponent<platform::ScrollList>();
    kit::AddButton(root, { .name = "Action", .text = "Sign out", .at = { 0, -800 }, .size = { 960, 144 }, .anchor = kit::Anchor::Bottom });
}
const testing::TestScreen s_list("ListFlowScreen", BuildListScreen);

// What the larger text pushes down is taken by the list, which shrinks (to two rows at least),
// so the bottom action stays at the bottom edge, in view, on every phone.
TEST(TextFlowTest, AFillListShrinksSoTheBottomActionStays)
{
    const struct {
        int height;
        float list;
    } cases[] = { { 1920, 1280 }, { 2400, 1280 }, { 1920, 330 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " high, a list of " << c.list);
        testing::TestEngine t;
        t.app().accessibility.fontScale = 2;
        platform::Display::SetScreenSize(1080, c.height);
        s_listHeight = c.list;
        t.LoadScreen("ListFlowScreen");
        t.Frame();
        t.Frame();
        const float extra = static_cast<float>(c.height - 1920);
        const float grows = t.Get("Title").GetLayout().size.y - 100;
        ASSERT_GT(grows, 60) << "the title takes another line";
        const Box list = BoxOf(t, "List");
        EXPECT_NEAR(list.top, -680 + c.list + extra / 2 - grows, 0.01) << "the list's top keeps its gap under the title";
        // It gives up to all but two rows of a finger's size; the rest still pushes the action.
        const float least = 2 * kit::kTouchTarget + kit::kTouchGap;
        const float gives = std::min(grows, std::max(0.0f, c.list + extra - least));
        EXPECT_NEAR(list.top - list.bottom, c.list + extra - gives, 0.01);
        EXPECT_NEAR(BoxOf(t, "Action").bottom, -872 - extra / 2 - (grows - gives), 0.01);
        if (gives == grows) {
            EXPECT_EQ(t.Get("ListFlowScreen").GetComponent<kit::TextFlow>()->Overflow(), 0) << "nothing to scroll";
        }
    }
    platform::Display::SetScreenSize(1080, 1920);
    s_listHeight = 1280;
}

// A card of texts with a plain white rectangle behind them (their sibling, not their parent), a
// note laid over the card's lower part below its texts, and an action at the bottom edge with
// room above it, as the game's face card has them.
void BuildCardScreen()
{
    GameObject& root = kit::AddScreen("CardFlowScreen");
    GameObject& card = kit::Place(root, { "Card", { 0, 300 }, { 1080, 800 } });
    kit::AddImage(card, { .name = "White", .size = { 980, 800 }, .tint = platform::Color { 1, 1, 1, 1 } });
    kit::AddLabel(card, { .name = "Word",
                          .text = "A word that takes two lines once it is twice as large",
                          .at = { 0, 200 },
                          .size = { 960, 100 } });
    kit::AddLabel(card, { .name = "Lower", .text = "Below it", .at = { 0, -150 }, .size = { 960, 100 } });
    GameObject& note = kit::AddPanel(root, { .name = "Note", .at = { 0, -20 }, .size = { 960, 200 } });
    kit::AddLabel(note, { .name = "Text", .text = "A note", .size = { 900, 100 } });
    kit::AddButton(root, { .name = "Action",
                           .text = "Keep searching for the glass",
                           .at = { 0, -800 },
                           .size = { 880, 144 },
                           .anchor = kit::Anchor::Bottom });
}
const testing::TestScreen s_card("CardFlowScreen", BuildCardScreen);

// At every text size the white behind the card's texts grows with them, the note over the card
// stays clear of the texts above it, and the action keeps its place at the bottom edge while
// the room above it lasts, its caption's second line growing it upwards.
TEST(TextFlowTest, ABackgroundGrowsWithItsTextsAndANoteOverThemStaysClear)
{
    for (const float scale : { 1.0f, 1.3f, 2.0f }) {
        SCOPED_TRACE(scale);
        testing::TestEngine t;
        t.app().accessibility.fontScale = scale;
        t.LoadScreen("CardFlowScreen");
        t.Frame();
        t.Frame();
        const Box card = BoxOf(t, "Card"), white = BoxOf(t, "White"), lower = BoxOf(t, "Lower");
        EXPECT_NEAR(white.top, card.top, 0.01);
        EXPECT_NEAR(white.bottom, card.bottom, 0.01);
        EXPECT_NEAR(lower.bottom - white.bottom, 200, 0.01) << "the white keeps its margin below the texts";
        EXPECT_NEAR(BoxOf(t, "Word").bottom - lower.top, 250, 0.01) << "the gap under the word stays";
        EXPECT_LE(BoxOf(t, "Note").top, lower.bottom - 20 + 0.01) << "the note keeps clear of the text above it";
        EXPECT_NEAR(BoxOf(t, "Action").bottom, -872, 0.01);
        if (scale == 1.0f) {
            EXPECT_FLOAT_EQ(white.top - white.bottom, 800);
            EXPECT_FLOAT_EQ(t.Get("Note").GetLayout().position.y, -20);
        } else {
            EXPECT_GT(white.top - white.bottom, 800) << "the larger word pushed the text below it";
            if (scale == 2.0f) {
                EXPECT_GT(t.Get("Action").GetLayout().size.y, 144) << "the caption takes two lines";
            }
        }
    }
}

} // namespace
} // namespace velquin
