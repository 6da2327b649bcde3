// Text fields as a keyboard and a finger work them: the caret, a text area's lines, the focus
// moved by Tab in reading order, Return pressing a form's button, and labels cut by width. The
// widths come from a measure of 10 canvas pixels a character, so every layout is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Widgets.h"
#include "support/TestEngine.h"

using namespace velquin::platform;
using velquin::testing::TestEngine;

namespace {

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_measure = MeasureTextWith([](std::string_view text, float, bool) {
            float n = 0;
            for (unsigned char c : text)
                n += (c & 0xC0) != 0x80 ? 10.0f : 0.0f;
            return n;
        });
    }

    TextInput& Field(const char* name, Vec2 position, Vec2 size)
    {
        GameObject& object = t.engine().CreateObject(name);
        object.GetLayout() = { position, size };
        return object.AddComponent<TextInput>();
    }
    void Keys(std::initializer_list<Key> keys)
    {
        for (Key key : keys)
            t.engine().QueueKey(key);
        t.Frame();
    }
    void Type(const std::string& text)
    {
        t.engine().QueueText(text);
        t.Frame();
    }

    TestEngine t;
    Subscription m_measure; ///< the test's measure: ten pixels a character
};

TEST_F(TextFieldTest, TheCaretMovesByCharacterAndTypingAndBackspaceWorkAtIt)
{
    TextInput& input = Field("name", { 0, 0 }, { 800, 120 });
    ASSERT_TRUE(t.Click("name"));
    Type("héllo");
    EXPECT_EQ(input.Caret(), input.text.size());
    Keys({ Key::Left, Key::Left, Key::Left, Key::Left }); // over the two bytes of "é"
    Type("X");
    EXPECT_EQ(input.text, "hXéllo");
    Keys({ Key::Home });
    Type("A");
    Keys({ Key::End, Key::Backspace, Key::Right });
    EXPECT_EQ(input.text, "AhXéll");
    Keys({ Key::Left, Key::Left, Key::Backspace });
    EXPECT_EQ(input.text, "AhXll"); // the whole "é" went
    // A text set by code puts the caret at its end; so does one assigned directly.
    input.SetText("abc");
    EXPECT_EQ(input.Caret(), 3u);
    Keys({ Key::Home });
    input.text = "longer";
    Type("!");
    EXPECT_EQ(input.text, "longer!");
}

TEST_F(TextFieldTest, ATapPutsTheCaretAtTheNearestCharacter)
{
    TextInput& input = Field("name", { 0, 0 }, { 800, 120 });
    input.SetText("abcdef");
    // The text starts at the field's left edge plus its padding: x = -400 + 24.
    t.engine().QueueTouch({ 0, { -376 + 31, 0 }, TouchPhase::Began });
    t.engine().QueueTouch({ 0, { -376 + 31, 0 }, TouchPhase::Ended });
    t.Frame();
    EXPECT_EQ(input.Caret(), 3u);
}

TEST_F(TextFieldTest, ATextAreaBreaksLinesGrowsToItsLimitThenScrolls)
{
    // 100 pixels of text a line: ten characters.
    TextInput& area = Field("message", { 0, 500 }, { 148, 60 }); // lower than a line: it grows at once
    area.multiLine = true;
    area.maxLines = 3;
    const float top = 500 + 30;
    ASSERT_TRUE(t.Click("message"));
    t.Frame();
    const float oneLine = area.LineHeight() + TextInput::kPadding;
    EXPECT_FLOAT_EQ(area.Object().GetLayout().size.y, oneLine);
    Type("played two");
    Keys({ Key::Enter });
    Type("rounds and earned a gem");
    EXPECT_EQ(area.text, "played two\nrounds and earned a gem");
    const auto lines = area.Lines();
    ASSERT_EQ(lines.size(), 4u); // "played two" | "rounds and " | "earned a " | "gem"
    EXPECT_EQ(area.text.substr(lines[1].begin, lines[1].end - lines[1].begin), "rounds and ");
    EXPECT_EQ(area.text.substr(lines[3].begin, lines[3].end - lines[3].begin), "gem");
    t.Frame();
    // Three lines shown, the top edge where it was; the caret's line is in view.
    const Layout& layout = area.Object().GetLayout();
    EXPECT_FLOAT_EQ(layout.size.y, 3 * area.LineHeight() + TextInput::kPadding);
    EXPECT_FLOAT_EQ(layout.position.y + layout.size.y / 2, top);
    EXPECT_EQ(area.firstShownLine, 1u);
    // Up keeps the caret's place along the line; Home and End keep to the shown line.
    Keys({ Key::Up });
    EXPECT_EQ(area.Caret(), lines[2].begin + 3); // after "ear"
    Keys({ Key::Up, Key::Up });
    EXPECT_EQ(area.Caret(), 3u); // after "pla"
    EXPECT_EQ(area.firstShownLine, 0u);
    Keys({ Key::End });
    EXPECT_EQ(area.Caret(), 10u); // before the line break
    Keys({ Key::Down, Key::Home });
    EXPECT_EQ(area.Caret(), lines[1].begin);
    Keys({ Key::End });
    EXPECT_EQ(area.Caret(), lines[1].end - 1); // before the space the line wrapped at
    Keys({ Key::Down, Key::Down, Key::Down });
    EXPECT_EQ(area.Caret(), area.text.size());
    // A tap on the second shown line, four characters in: the caret goes there.
    const float row2 = top - TextInput::kPadding / 2 - 1.5f * area.LineHeight();
    const float left = -74 + TextInput::kPadding;
    t.engine().QueueTouch({ 0, { left + 41, row2 }, TouchPhase::Began });
    t.engine().QueueTouch({ 0, { left + 41, row2 }, TouchPhase::Ended });
    t.Frame();
    EXPECT_EQ(area.Caret(), lines[area.firstShownLine + 1].begin + 4);
}

TEST_F(TextFieldTest, TabVisitsUsableUncoveredControlsInReadingOrderAndReturnSubmits)
{
    GameObject& button = t.engine().CreateObject("send");
    button.GetLayout() = { { 200, -300 }, { 300, 140 } };
    int sent = 0;
    button.AddComponent<Button>().onClick.Add("Send", [&] { ++sent; });
    GameObject& cancel = t.engine().CreateObject("cancel");
    cancel.GetLayout() = { { -200, -310 }, { 300, 140 } }; // the same row, to the left
    cancel.AddComponent<Button>();
    TextInput& email = Field("email", { 0, 300 }, { 800, 120 });
    email.submitButton = button.GetRef();
    Field("subject", { 0, 100 }, { 800, 120 });
    Field("locked", { 0, 0 }, { 800, 60 }).interactable = false;
    GameObject& hidden = t.engine().CreateObject("hidden");
    hidden.AddComponent<Button>();
    hidden.SetActive(false);
    GameObject& covered = t.engine().CreateObject("covered");
    covered.GetLayout() = { { 0, 800 }, { 300, 140 } };
    covered.AddComponent<Button>();
    GameObject& sheet = t.engine().CreateObject("sheet");
    sheet.GetLayout() = { { 0, 800 }, { 1080, 300 } };
    sheet.AddComponent<Panel>();

    std::vector<std::string> names;
    for (GameObject* object : t.engine().FocusOrder())
        names.push_back(object->Name());
    EXPECT_EQ(names, (std::vector<std::string> { "email", "subject", "cancel", "send" }));

    Keys({ Key::BackTab });
    EXPECT_EQ(t.engine().FocusedInput().Get(), &button);
    Keys({ Key::Enter });
    EXPECT_EQ(sent, 1);
    Keys({ Key::Tab });
    EXPECT_EQ(t.engine().FocusedInput().Get(), &email.Object());
    Type("a@b.c");
    Keys({ Key::Enter });
    EXPECT_EQ(sent, 2);
    // A busy button takes no Return.
    button.GetComponent<Button>()->interactable = false;
    Keys({ Key::Enter });
    EXPECT_EQ(sent, 2);
    Keys({ Key::Back });
    EXPECT_EQ(t.engine().FocusedInput().Get(), nullptr);
}

TEST(TextMeasureTest, LabelsAreCutByTheirMeasuredWidth)
{
    TestEngine t; // the estimate: "W" is wide, "i" narrow
    const std::string wide(25, 'W'), narrow(30, 'i');
    EXPECT_LT(TextWidth(narrow, 20), 196.0f);
    EXPECT_EQ(FitWithEllipsis(narrow, 20, false, 196), narrow);
    const std::string cut = FitWithEllipsis(wide, 20, false, 196);
    EXPECT_LE(TextWidth(cut, 20), 196.0f);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(FitWithEllipsis("Émile Ångström-Ødegaard", 20, false, 120).find("Émile"), 0u);
    EXPECT_EQ(FitWithEllipsis("ab", 20, false, 1), "\xE2\x80\xA6"); // never less than the ellipsis
}

TEST(TextMeasureTest, TheHostsMeasureHoldsWhileItsSubscriptionLives)
{
    TestEngine t;
    const float estimate = TextWidth("abc", 20);
    Subscription first = MeasureTextWith([](std::string_view, float, bool) { return 1.0f; });
    EXPECT_EQ(TextWidth("abc", 20), 1.0f);
    Subscription second = MeasureTextWith([](std::string_view, float, bool) { return 2.0f; });
    first.Cancel(); // replaced already: removes nothing
    EXPECT_EQ(TextWidth("abc", 20), 2.0f);
    second.Cancel();
    EXPECT_EQ(TextWidth("abc", 20), estimate);
}

TEST(SliderTest, ANumberThatIsNotOneChangesNothing)
{
    TestEngine t;
    auto& slider = t.engine().CreateObject("s").AddComponent<Slider>();
    int changes = 0;
    slider.onValueChanged = [&](float) { ++changes; };
    slider.SetValue(0.5f);
    slider.SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider.value, 0.5f);
    EXPECT_EQ(changes, 1);
    slider.SetValue(INFINITY);
    EXPECT_FLOAT_EQ(slider.value, 1.0f); // an infinity is clamped, as any large value
}

} // namespace
