// Scrolling without a finger: the mouse wheel scrolls the innermost scrollable under the pointer
// that can still move (else the one around it), the scroll keys scroll what holds the focus (else
// the page) unless a focused field takes them, and Tab reaches a list's rows scrolled out of
// sight and scrolls what it focuses into view, in the list and in the page around it.
//
// The screen: a page of the canvas's size that scrolls its children by 400 px, holding a button
// above, a list of ten 144 px rows in a 500 px area, a text field, and a button below the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Scrollable.h"
#include "platform/engine/Widgets.h"
#include "support/TestEngine.h"

using namespace velquin::platform;
using velquin::testing::TestEngine;

namespace {

/// A page that moves its children up by how far it is scrolled.
class ShiftingPage : public Scrollable {
public:
    float range { 400 };
    float ScrollRange() const override { return range; }
    float ScrollPosition() const override { return m_at; }
    void ScrollTo(float at) override
    {
        at = std::clamp(at, 0.0f, range);
        for (const auto& child : Object().Children())
            child->GetLayout().position.y += at - m_at;
        m_at = at;
    }

private:
    float m_at { 0 };
};

constexpr float kRowHeight = 144;
constexpr float kSpacing = 24;
constexpr float kListHeight = 500;
constexpr float kListTop = 400; // of the page, before it scrolls

class ScrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameObject& root = t.engine().CreateObject("page");
        root.GetLayout() = { { 0, 0 }, { 1080, 1920 } };
        page = &root.AddComponent<ShiftingPage>();
        AddButton(root, "above", 700);
        GameObject& area = root.CreateChild("list");
        area.GetLayout() = { { 0, kListTop - kListHeight / 2 }, { 860, kListHeight } };
        list = &area.AddComponent<ScrollList>();
        list->spacing = kSpacing;
        for (int i = 0; i < 10; ++i)
            list->rows.push_back(AddButton(area, "row" + std::to_string(i), 0).GetRef());
        list->Arrange();
        GameObject& field = root.CreateChild("field");
        field.GetLayout() = { { 0, -300 }, { 800, 120 } };
        field.AddComponent<TextInput>();
        AddButton(root, "below", -1200); // its bottom 312 px below the canvas
        t.Frame();
    }

    GameObject& AddButton(GameObject& parent, const std::string& name, float y)
    {
        GameObject& button = parent.CreateChild(name);
        button.GetLayout() = { { 0, y }, { 600, kRowHeight } };
        button.AddComponent<Button>();
        return button;
    }
    void Keys(std::initializer_list<Key> keys)
    {
        for (Key key : keys)
            t.engine().QueueKey(key);
        t.Frame();
    }
    std::string Focused() { return t.engine().FocusedInput() ? t.engine().FocusedInput()->Name() : "none"; }
    /// Shown and wholly inside the canvas, and a row inside the list's area.
    bool InSight(const std::string& path)
    {
        const GameObject* object = t.engine().Find(path);
        if (!object)
            return false;
        const Rect r = object->WorldRect();
        const auto inside = [&](const Rect& area) {
            return r.centre.y + r.size.y / 2 <= area.centre.y + area.size.y / 2 + 0.5f &&
                   r.centre.y - r.size.y / 2 >= area.centre.y - area.size.y / 2 - 0.5f;
        };
        const bool row = path.rfind("page/list/", 0) == 0;
        return inside({ { 0, 0 }, { 1080, 1920 } }) && (!row || inside(t.Get("page/list").WorldRect()));
    }

    TestEngine t;
    ShiftingPage* page { nullptr };
    ScrollList* list { nullptr };
};

TEST_F(ScrollTest, TheListHidesRowsOutsideItsAreaAndKeepsItsOffsetInRange)
{
    EXPECT_FLOAT_EQ(list->Content(), 10 * kRowHeight + 9 * kSpacing);
    EXPECT_FLOAT_EQ(list->ScrollRange(), list->Content() - kListHeight);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.Get("page/list/row" + std::to_string(i)).ActiveSelf(), i < 3) << i; // 3 x 168 - 24 of 500 px
    list->ScrollTo(1e6f);
    EXPECT_FLOAT_EQ(list->offset, list->ScrollRange());
    EXPECT_TRUE(t.Get("page/list/row9").ActiveSelf());
    EXPECT_FALSE(t.Get("page/list/row0").ActiveSelf());
    list->ScrollTo(-5);
    EXPECT_EQ(list->offset, 0);
}

TEST_F(ScrollTest, TheWheelScrollsTheInnermostScrollableUnderThePointerThatCanMove)
{
    const Vec2 onList { 0, kListTop - 100 }, offList { 0, -700 };
    struct Case {
        const char* what;
        Vec2 at;
        float notches;
        float listStart; // where the list is scrolled to first
        float pageStart;
        float list; // where each is after
        float page;
    };
    const float end = 10 * kRowHeight + 9 * kSpacing - kListHeight;
    const Case cases[] = {
        { "towards the user on the list", onList, -1, 0, 0, kScrollLine, 0 },
        { "two notches", onList, -2, 0, 0, 2 * kScrollLine, 0 },
        { "a part of a notch (a touchpad)", onList, -0.25f, 0, 0, kScrollLine / 4, 0 },
        { "away from the user", onList, 1, 2 * kScrollLine, 0, kScrollLine, 0 },
        { "beside the list: the page", offList, -1, 0, 0, 0, kScrollLine },
        { "the list at its end: the page", onList, -1, end, 0, end, kScrollLine },
        { "the list at its start, away: the page", onList, 1, 0, 300, 0, 300 - kScrollLine },
        { "nothing can move so", onList, 1, 0, 0, 0, 0 },
        { "the page only as far as it goes", offList, -5, 0, 0, 0, 400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->ScrollTo(0);
        list->ScrollTo(c.listStart);
        page->ScrollTo(c.pageStart);
        // The pointer is where the list is now.
        const Vec2 at { c.at.x, c.at.y + page->ScrollPosition() };
        t.engine().QueueWheel(at, c.notches);
        t.Frame();
        EXPECT_FLOAT_EQ(list->offset, c.list);
        EXPECT_FLOAT_EQ(page->ScrollPosition(), c.page);
    }
}

TEST_F(ScrollTest, ScrollKeysMoveWhatHoldsTheFocusUnlessAFocusedFieldTakesThem)
{
    const float end = 10 * kRowHeight + 9 * kSpacing - kListHeight;
    struct Case {
        const char* what;
        const char* focus; // nullptr: nothing focused
        Key key;
        float list;
        float page;
    };
    const Case cases[] = {
        { "Down, nothing focused: the page", nullptr, Key::Down, 0, kScrollLine },
        { "Page Down: a page less a line, as far as it goes", nullptr, Key::PageDown, 0, 400 },
        { "End: to the end", nullptr, Key::End, 0, 400 },
        { "Down on a row: the list", "page/list/row0", Key::Down, kScrollLine, 0 },
        { "Page Down on a row: the list's area less a line", "page/list/row0", Key::PageDown,
          kListHeight - kScrollLine, 0 },
        { "End on a row", "page/list/row0", Key::End, end, 0 },
        { "Down on a button of the page", "page/above", Key::Down, 0, kScrollLine },
        { "Down in a one-line field: it takes no Down", "page/field", Key::Down, 0, kScrollLine },
        { "Page Down in a field", "page/field", Key::PageDown, 0, 400 },
        { "Home in a field moves its caret", "page/field", Key::Home, 0, 0 },
        { "End in a field moves its caret", "page/field", Key::End, 0, 0 },
        { "Left is no scroll key", nullptr, Key::Left, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->ScrollTo(0);
        list->ScrollTo(0);
        t.engine().SetFocus(c.focus ? &t.Get(c.focus) : nullptr);
        Keys({ c.key });
        EXPECT_FLOAT_EQ(list->offset, c.list);
        EXPECT_FLOAT_EQ(page->ScrollPosition(), c.page);
    }
    // Up and Home back: the page scrolled down comes back.
    t.engine().SetFocus(nullptr);
    page->ScrollTo(400);
    Keys({ Key::Up });
    EXPECT_FLOAT_EQ(page->ScrollPosition(), 400 - kScrollLine);
    Keys({ Key::Home });
    EXPECT_EQ(page->ScrollPosition(), 0);
}

TEST_F(ScrollTest, TabReachesEveryRowAndEveryControlAndScrollsEachIntoView)
{
    // Forward through everything twice round, then back: each control in sight when focused.
    const std::vector<std::string> forward = { "page/above", "page/list/row0", "page/list/row1", "page/list/row2",
                                               "page/list/row3", "page/list/row4", "page/list/row5", "page/list/row6",
                                               "page/list/row7", "page/list/row8", "page/list/row9", "page/field",
                                               "page/below" };
    for (int round = 0; round < 2; ++round)
        for (const std::string& path : forward) {
            Keys({ Key::Tab });
            EXPECT_EQ(Focused(), path.substr(path.rfind('/') + 1));
            EXPECT_TRUE(InSight(path)) << path << " in round " << round;
        }
    // The last control is 312 px below the canvas: the page scrolled just far enough.
    EXPECT_FLOAT_EQ(page->ScrollPosition(), 312 + kRevealRoom);
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        Keys({ Key::BackTab });
        EXPECT_EQ(Focused(), it->substr(it->rfind('/') + 1));
        EXPECT_TRUE(InSight(*it)) << *it << " going back";
    }
    // The list back at its top; the page only as far as the first button needs (its top 24 px
    // below the canvas's).
    EXPECT_EQ(list->offset, 0);
    EXPECT_FLOAT_EQ(page->ScrollPosition(), 960 - kRevealRoom - (700 + kRowHeight / 2));
}

TEST_F(ScrollTest, ShiftTabIntoAListComesToItsLastRowAndTabPastItsEndLeavesIt)
{
    t.engine().SetFocus(&t.Get("page/field"));
    Keys({ Key::BackTab });
    EXPECT_EQ(Focused(), "row9");
    EXPECT_TRUE(InSight("page/list/row9"));
    EXPECT_FLOAT_EQ(list->offset, list->ScrollRange());
    Keys({ Key::Tab });
    EXPECT_EQ(Focused(), "field");
    // A locked row is passed over.
    t.Get("page/list/row8").GetComponent<Button>()->interactable = false;
    Keys({ Key::BackTab, Key::BackTab });
    EXPECT_EQ(Focused(), "row7");
    EXPECT_TRUE(InSight("page/list/row7"));
}

} // namespace
