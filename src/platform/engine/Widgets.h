// The widgets: components that hold what a screen shows and how a finger works it. The host
// draws them (panel and image first, label on top, children after their parent); the engine
// routes touches and clicks to them. Show and hide are the object's active flag.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Control.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scrollable.h"
#include "platform/engine/TextMarks.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Types.h"

namespace velquin::platform {

enum class TextAlign { Left,
                       Center,
                       Right };

/// Text in UTF-8, drawn as it is; "<i>" and "</i>" mark italics only with `marks` set to Italics.
class Label : public Component {
public:
    Label() = default;
    explicit Label(std::string text, float fontSize = 48) : text(std::move(text)), fontSize(fontSize) { }
    std::string text;
    float fontSize { 48 }; ///< canvas pixels
    Color color { Color::Rgb(38, 50, 56) };
    TextAlign align { TextAlign::Center };
    bool bold { false };
    bool wrap { true }; ///< wrap at the object's width
    /// Shrinks the text below fontSize (the largest size) until it fits the object's box.
    bool bestFit { false };
    /// Without wrapping, a text wider than the object is cut where it fits, with "…" after it.
    bool ellipsis { false };
    /// Italics only for a text the app writes itself: outside text would lose its "<i>".
    TextMarks marks { TextMarks::Plain };

    void SetText(std::string value) { text = std::move(value); }
};

/// Sets the text of the label on `object`, or on its first descendant that has one; nothing when
/// the object is gone or holds no label. For code that holds the object; code that holds the
/// label itself calls Label::SetText on it after checking it.
void SetLabelText(const ObjectRef& object, const std::string& text);
/// The same for a label held directly.
void SetLabelText(const Ref<Label>& label, const std::string& text);

/// A list of click actions that can be emptied and refilled. Each action has a name (the
/// handler it calls), so tools can tell what a button does.
class ClickActions {
public:
    void Add(std::string name, std::function<void()> action) { m_actions.emplace_back(std::move(name), std::move(action)); }
    void Clear() { m_actions.clear(); }
    std::size_t Count() const { return m_actions.size(); }
    const std::string& NameAt(std::size_t i) const { return m_actions[i].first; }
    /// Runs every action in order (on a copy, so an action may change the list).
    void Invoke() const;

private:
    std::vector<std::pair<std::string, std::function<void()>>> m_actions;
};

class Button : public Control {
public:
    ClickActions onClick;
    /// Working on what it started (a request under way): it shows a spinner, keeps its colours
    /// and takes no click until the work ends.
    bool busy { false };
    /// Clicks as a finger would: only when shown, interactable and not busy. True when it clicked.
    bool Click();
    Focus Activate(std::optional<Vec2> point) override;
    /// Enter clicks a focused button.
    void OnKey(Key key) override;
};

/// Keeps a button busy while it lives: hold one in the routine the button started, so that the
/// button is free again however the routine ends (finished, returned early or stopped).
class BusyButton {
public:
    explicit BusyButton(ObjectRef button);
    ~BusyButton();
    BusyButton(const BusyButton&) = delete;
    BusyButton& operator=(const BusyButton&) = delete;

private:
    ObjectRef m_button;
};

/// A picture: an SVG or PNG under resources/Images ("Images/" omitted), tinted by `color`.
/// Without a sprite it is a plain rectangle of `color`.
class Image : public Component {
public:
    Image() = default;
    explicit Image(std::string sprite, Color color = {}) : sprite(std::move(sprite)), color(color) { }
    std::string sprite;
    Color color {};
    bool preserveAspect { true };
    bool blocksTouches { true };
};

/// Chooses image k of a list for the Image on the same object.
class ImageChooser : public Component {
public:
    std::vector<std::string> images;
    int index { 0 };
    /// Shows image `k`; an index outside the list changes nothing.
    void Choose(int k);
};

/// A rounded rectangle behind its children: the background of cards, panels and bars.
class Panel : public Component {
public:
    Panel() = default;
    explicit Panel(Color background, float cornerRadius = 0) : background(background), cornerRadius(cornerRadius) { }
    Color background { Color::Rgb(255, 255, 255) };
    float cornerRadius { 0 };
    Color border { 0, 0, 0, 0 };
    float borderWidth { 0 };
    bool blocksTouches { true };
};

/// A text entry: one line (masked entry shows a dot per character), or a text area
/// (`multiLine`) that wraps at its width, grows from one line to `maxLines` and then scrolls.
/// The caret is a byte offset into `text`, always at a character's start.
class TextInput : public Control {
public:
    std::string text;
    std::string placeholder;
    bool masked { false };
    int maxLength { 256 };
    float fontSize { 44 };
    /// Return inserts a line break instead of ending the edit.
    bool multiLine { false };
    /// The most lines a text area shows before it scrolls; its height follows its text up to them.
    int maxLines { 4 };
    /// The button that Return in a one-line field presses (the form's submit); empty: none.
    ObjectRef submitButton;
    /// The first line a text area shows (it scrolls to keep the caret in view).
    std::size_t firstShownLine { 0 };
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    /// Space between the field's edge and its text, in canvas pixels.
    static constexpr float kPadding = 24;
    /// The height of one line of a text area, in canvas pixels.
    float LineHeight() const { return fontSize * 1.25f; }

    /// The caret: a byte offset into `text`; at its end when the text was assigned directly.
    std::size_t Caret() const { return text == m_caretText ? std::min(m_caret, text.size()) : text.size(); }
    /// Puts the caret at byte `at` (moved back to a character's start, at most the end).
    void SetCaret(std::size_t at);

    /// Replaces the text (cut to maxLength characters), puts the caret at its end and reports
    /// the change.
    void SetText(std::string value);
    /// The text as shown: dots when masked, the placeholder when empty.
    std::string DisplayText() const;
    /// The lines of a text area at its width (one line for a one-line field).
    std::vector<TextLine> Lines() const;
    /// Takes the focus when usable; a tap on a shown text puts the caret there.
    Focus Activate(std::optional<Vec2> point) override;
    /// Inserts `typed` at the caret, one character at a time, up to maxLength characters.
    void OnText(const std::string& typed) override;
    /// Backspace removes the character before the caret; Left, Right, Home, End (and Up, Down in
    /// a text area) move it; Enter ends the edit (onEndEdit) and presses the submit button, or
    /// in a text area inserts a line break.
    void OnKey(Key key) override;
    /// Every editing key; Up and Down only in a text area, the page keys never.
    bool TakesKey(Key key) const override;
    /// A text area's height follows its lines (never below its height as built), its top edge
    /// staying where it is.
    void Update() override;

private:
    void Insert(const std::string& piece);
    void KeepCaretShown();
    std::size_t m_caret { 0 };
    std::string m_caretText; ///< the text the caret was placed in
    float m_builtHeight { 0 };
};

class Toggle : public Control {
public:
    bool isOn { false };
    std::function<void(bool)> onValueChanged;
    /// Sets the state and reports it when it changed.
    void Set(bool on);
    /// Flips the state when usable.
    Focus Activate(std::optional<Vec2> point) override;
    /// Enter flips a focused toggle.
    void OnKey(Key key) override;
};

class Slider : public Control {
public:
    float minValue { 0 };
    float maxValue { 1 };
    float value { 0 };
    bool wholeNumbers { false };
    std::function<void(float)> onValueChanged;
    /// Sets the value, clamped to the range (rounded when wholeNumbers), and reports a change; a
    /// value that is not a number changes nothing.
    void SetValue(float v);
    /// The value for a touch at fraction `t` (0 left, 1 right) of the track.
    void SetFromFraction(float t) { SetValue(minValue + (maxValue - minValue) * t); }
    /// Moves the value to the finger's place on the track when usable (a script's click, without
    /// a point, changes nothing).
    Focus Activate(std::optional<Vec2> point) override;
    bool FollowsFinger() const override { return true; }
};

/// A vertical list of rows that scrolls; `offset` moves them up, in pixels. A row outside the
/// list's area is hidden (nothing clips it), and Tab still reaches it, scrolling it into view.
class ScrollList : public Scrollable {
public:
    float offset { 0 };
    float spacing { 16 };
    /// The rows in order, each one of the list's children; children left out are not touched.
    std::vector<ObjectRef> rows;

    /// Keeps `offset` within range, lays the rows out top to bottom from the list's top, and
    /// shows those inside its area.
    void Arrange();
    /// The rows' height with the spacing between them, as of the last Arrange.
    float Content() const { return m_content; }
    float ScrollRange() const override;
    float ScrollPosition() const override { return offset; }
    void ScrollTo(float at) override;
    GameObject* FocusStep(GameObject* from, int step) override;

private:
    float m_content { 0 };
};

} // namespace velquin::platform
