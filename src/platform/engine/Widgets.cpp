/*
 * Turns taps, keys and typed text into changes of the widgets' state, and reports those changes
 * through callbacks. Activate handles a tap and returns what becomes of the focus, while OnKey
 * handles keys; both lead to the same methods, such as Click, Set or SetCaret. Setters store the
 * new value before they call back and stay silent when nothing changed. A text field keeps its
 * caret as a byte offset on a character boundary and derives its lines afresh from the text
 * whenever it needs them. A scroll list places its rows itself and switches off those that do not
 * show whole.
 */
#include "platform/engine/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace velquin::platform {

void ClickActions::Invoke() const
{
    // Runs over a copy, because an action may add or remove actions while the loop is going.
    const auto actions = m_actions;
    for (const auto& [name, action] : actions)
        if (action)
            action();
}

bool Button::Click()
{
    // While a BusyButton holds the button, clicks are refused here, whether they come from a tap,
    // the Enter key or a text field's submit.
    if (!Usable() || busy)
        return false;
    Select();
    onClick.Invoke();
    return true;
}

Control::Focus Button::Activate(std::optional<Vec2> /*point*/)
{
    Click();
    return Focus::Drop;
}

BusyButton::BusyButton(ObjectRef button) : m_button(std::move(button))
{
    if (auto* b = m_button ? m_button->GetComponent<Button>() : nullptr)
        b->busy = true;
}

BusyButton::~BusyButton()
{
    // Looked up again instead of kept as a pointer, since the button may have gone while the work
    // ran.
    if (auto* b = m_button ? m_button->GetComponent<Button>() : nullptr)
        b->busy = false;
}

void Button::OnKey(Key key)
{
    if (key == Key::Enter)
        Click();
}

void Toggle::OnKey(Key key)
{
    if (key == Key::Enter)
        Activate(std::nullopt);
}

Control::Focus Toggle::Activate(std::optional<Vec2> /*point*/)
{
    if (Usable()) {
        Select();
        Set(!isOn);
    }
    return Focus::Drop;
}

Control::Focus Slider::Activate(std::optional<Vec2> point)
{
    // Without a point there is no position to take a value from, so the slider stays as it is.
    if (!Usable() || !point)
        return Focus::Drop;
    Select();
    const Rect rect = Object().WorldRect();
    // The tap's share of the width: on a slider 200 wide centred at 300, x 250 gives (250 - 200) /
    // 200 = 0.25. A slider without width gives 0 instead of dividing by zero.
    const float t = rect.size.x > 0 ? (point->x - (rect.centre.x - rect.size.x / 2)) / rect.size.x : 0;
    SetFromFraction(std::clamp(t, 0.0f, 1.0f));
    return Focus::Drop;
}

namespace {
std::size_t Utf8Length(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

std::vector<TextLine> TextInput::Lines() const
{
    if (!multiLine)
        return { TextLine { 0, text.size() } };
    const float width = Object().GetLayout().size.x - 2 * kPadding;
    // At least one font size wide, so that a very narrow field, or one not laid out yet, still
    // wraps at a positive width.
    return WrapLines(text, fontSize, std::max(width, fontSize));
}

Control::Focus TextInput::Activate(std::optional<Vec2> point)
{
    if (!Usable())
        return Focus::Keep;
    Select();
    // A masked text is drawn as bullets, whose widths are not those of the real characters, so a
    // tap takes the focus but does not place the caret.
    if (point && !masked && !text.empty()) {
        // The caret goes where the finger is: the line under it, the character nearest to it.
        const Rect rect = Object().WorldRect();
        const auto lines = Lines();
        std::size_t line = 0;
        if (multiLine) {
            const float top = rect.centre.y + rect.size.y / 2 - kPadding / 2;
            const float row = std::floor((top - point->y) / LineHeight());
            line = std::min(lines.size() - 1, firstShownLine + static_cast<std::size_t>(std::max(0.0f, row)));
        }
        const float left = rect.centre.x - rect.size.x / 2 + kPadding;
        SetCaret(CaretAtX(text, lines[line], point->x - left, fontSize));
    }
    return Focus::Take;
}

// Clamps to the current text and steps back out of the middle of a UTF-8 character. A caller that
// changes the text must do so first, because both the clamp and the remembered m_caretText use it.
void TextInput::SetCaret(std::size_t at)
{
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    m_caret = at;
    m_caretText = text;
}

void TextInput::Insert(const std::string& piece)
{
    std::string value = text;
    std::size_t at = Caret();
    std::size_t length = Utf8Length(value);
    for (std::size_t i = 0; i < piece.size();) {
        // One UTF-8 character at a time, up to the length limit.
        const std::size_t next = NextCharacter(piece, i);
        // The limit counts characters, not bytes: with maxLength 5 and "abc" in the field,
        // inserting "défg" adds only "dé".
        if (static_cast<int>(length) >= maxLength)
            break;
        value.insert(at, piece, i, next - i);
        at += next - i;
        ++length;
        i = next;
    }
    if (value == text)
        return;
    // Text, caret and shown lines are all up to date before the callback, which may read the field
    // or set it again.
    text = std::move(value);
    SetCaret(at);
    KeepCaretShown();
    if (onValueChanged)
        onValueChanged(text);
}

void TextInput::OnText(const std::string& typed)
{
    if (!interactable)
        return;
    std::string piece;
    for (char c : typed)
        if (c != '\n' || multiLine)
            piece += c == '\r' ? '\n' : c;
    Insert(piece);
}

// Keys refused here are left for scrolling: Page Up and Page Down for every field, Up and Down for
// a single-line one.
bool TextInput::TakesKey(Key key) const
{
    switch (key) {
    case Key::Up:
    case Key::Down:
        return multiLine;
    case Key::PageUp:
    case Key::PageDown:
        return false;
    default:
        return true;
    }
}

void TextInput::OnKey(Key key)
{
    if (!interactable)
        return;
    std::size_t caret = Caret();
    const auto lines = Lines();
    const std::size_t line = LineOfCaret(lines, caret);
    switch (key) {
    case Key::Backspace:
        if (caret > 0) {
            const std::size_t from = PreviousCharacter(text, caret);
            // Removes the whole character before the caret, which may be several bytes.
            text.erase(from, caret - from);
            caret = from;
            SetCaret(caret);
            KeepCaretShown();
            if (onValueChanged)
                onValueChanged(text);
        }
        break;
    case Key::Left:
        caret = PreviousCharacter(text, caret);
        break;
    case Key::Right:
        caret = NextCharacter(text, caret);
        break;
    case Key::Home:
        caret = lines[line].begin;
        break;
    case Key::End: {
        // At a soft break the end of the line is before its last space, or the caret would be
        // on the next line.
        const bool soft = line + 1 < lines.size() && lines[line + 1].begin == lines[line].end;
        // With lines [0, 6) and [6, 11), End on the first gives 5, as 6 already belongs to the
        // second.
        caret = soft ? PreviousCharacter(text, lines[line].end) : lines[line].end;
        break;
    }
    case Key::Up:
    case Key::Down: {
        if (!multiLine)
            break;
        // Up on the first line goes to the start of the text, Down on the last to its end.
        if ((key == Key::Up && line == 0) || (key == Key::Down && line + 1 >= lines.size())) {
            caret = key == Key::Up ? 0 : text.size();
            break;
        }
        // The caret's distance from the line's start is carried over to the neighbouring line,
        // where the nearest character boundary takes it.
        const float x = TextWidth(std::string_view(text).substr(lines[line].begin, caret - lines[line].begin), fontSize);
        caret = CaretAtX(text, lines[key == Key::Up ? line - 1 : line + 1], x, fontSize);
        break;
    }
    case Key::Enter:
        if (multiLine) {
            // Insert places the caret and calls back itself; the `caret` read above is out of date
            // after it, hence the return.
            Insert("\n");
            return;
        }
        // Runs before the submit button is clicked, so the button's action sees whatever this
        // callback changed.
        if (onEndEdit)
            onEndEdit(text);
        if (GameObject* submit = submitButton.Get())
            if (auto* button = submit->GetComponent<Button>())
                button->Click();
        break;
    default:
        break;
    }
    // Backspace has already set its caret, and the callbacks of Backspace and Enter may have
    // replaced the text; storing the old `caret` here would undo that.
    if (key != Key::Backspace && key != Key::Enter)
        SetCaret(caret);
    KeepCaretShown();
}

void TextInput::KeepCaretShown()
{
    if (!multiLine)
        return;
    const std::size_t line = LineOfCaret(Lines(), Caret());
    const std::size_t shown = static_cast<std::size_t>(std::max(1, maxLines));
    if (line < firstShownLine)
        firstShownLine = line;
    else if (line >= firstShownLine + shown)
        firstShownLine = line + 1 - shown;
}

void TextInput::Update()
{
    if (!multiLine)
        return;
    const auto lines = Lines();
    const std::size_t shown = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(std::max(1, maxLines)));
    // After lines were deleted, this pulls the view back so that no empty rows show below the
    // text.
    firstShownLine = std::min(firstShownLine, lines.size() - shown);
    Layout& layout = Object().GetLayout();
    if (m_builtHeight <= 0)
        m_builtHeight = layout.size.y; // never smaller than built: a finger's target
    const float height = std::max(m_builtHeight, static_cast<float>(shown) * LineHeight() + kPadding);
    if (std::fabs(layout.size.y - height) > 0.5f) {
        // The position is the centre with y up, so growing by 40 lowers the centre by 20 and the
        // top edge stays in place.
        layout.position.y -= (height - layout.size.y) / 2;
        layout.size.y = height;
    }
}

// Ignores an index outside the images; the index is kept even when the object has no Image to show
// it.
void ImageChooser::Choose(int k)
{
    if (k < 0 || k >= static_cast<int>(images.size()))
        return;
    index = k;
    if (auto* image = Object().GetComponent<Image>())
        image->sprite = images[static_cast<std::size_t>(k)];
}

void TextInput::SetText(std::string value)
{
    // Cut to maxLength characters, not bytes.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) {
            if (static_cast<int>(chars) == maxLength) {
                // Cuts at the first byte of the first character over the limit, so none is split:
                // "aébc" with maxLength 3 is cut at byte 4 to "aéb".
                value.resize(i);
                break;
            }
            ++chars;
        }
    }
    if (value == text) {
        // The same text still sends the caret to the end, but there is no callback.
        SetCaret(text.size());
        return;
    }
    text = std::move(value);
    SetCaret(text.size());
    firstShownLine = 0;
    KeepCaretShown();
    if (onValueChanged)
        onValueChanged(text);
}

std::string TextInput::DisplayText() const
{
    if (text.empty())
        return placeholder;
    if (!masked)
        return text;
    std::string dots;
    // Counts lead bytes only, which gives one bullet per character instead of one per byte.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            dots += "\xE2\x80\xA2"; // U+2022 BULLET
    return dots;
}

void Toggle::Set(bool on)
{
    // Also ends the round trip when a callback sets the same state again.
    if (on == isOn)
        return;
    isOn = on;
    if (onValueChanged)
        onValueChanged(isOn);
}

void Slider::SetValue(float v)
{
    // NaN would pass through the clamp and differ from every value, so it would be stored and
    // reported.
    if (std::isnan(v))
        return;
    // The bounds are ordered first because std::clamp requires low <= high, and a slider may have
    // minValue above maxValue.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers)
        v = std::round(v);
    if (v == value)
        return;
    value = v;
    if (onValueChanged)
        onValueChanged(value);
}

// Stacks the rows from the top, in coordinates relative to the list's centre. With height 300,
// rows of 100, spacing 10 and offset 0, the centres are at 100, -10 and -120; the third would
// reach down to -170, past -150, and is switched off. Rows whose object is gone take no room and
// no spacing.
void ScrollList::Arrange()
{
    const float height = Object().GetLayout().size.y;
    m_content = 0;
    std::size_t count = 0;
    for (const auto& row : rows)
        if (const GameObject* object = row.Get()) {
            m_content += object->GetLayout().size.y;
            ++count;
        }
    if (count > 1)
        m_content += spacing * static_cast<float>(count - 1);
    // ScrollRange reads m_content, so the total must be complete before this clamp; it also pulls
    // the offset back when rows were removed.
    offset = std::clamp(offset, 0.0f, ScrollRange());
    float top = height / 2 + offset;
    for (const auto& row : rows) {
        GameObject* object = row.Get();
        if (!object)
            continue;
        Layout& layout = object->GetLayout();
        layout.position.y = top - layout.size.y / 2;
        top -= layout.size.y + spacing;
        const bool inside = layout.position.y + layout.size.y / 2 <= height / 2 + 0.5f &&
                            layout.position.y - layout.size.y / 2 >= -height / 2 - 0.5f;
        if (object->ActiveSelf() != inside)
            object->SetActive(inside);
    }
}

float ScrollList::ScrollRange() const { return std::max(0.0f, m_content - Object().GetLayout().size.y); }

void ScrollList::ScrollTo(float at)
{
    // May be out of range for a moment; Arrange clamps it before placing rows.
    offset = at;
    Arrange();
}

GameObject* ScrollList::FocusStep(GameObject* from, int step)
{
    std::vector<GameObject*> usable;
    for (const auto& row : rows)
        if (GameObject* object = row.Get()) {
            // Does not ask whether the row is active: Arrange switches off rows out of sight, and
            // Tab must still reach them.
            const auto* control = object->GetComponent<Control>();
            if (control && control->interactable && control->Enabled())
                usable.push_back(object);
        }
    if (usable.empty() || step == 0)
        return nullptr;
    std::ptrdiff_t index;
    if (!from) {
        // Coming from outside, a forward step enters at the first usable row and a backward step
        // at the last.
        index = step > 0 ? 0 : static_cast<std::ptrdiff_t>(usable.size()) - 1;
    } else {
        const auto at = std::find(usable.begin(), usable.end(), from);
        if (at == usable.end())
            return nullptr;
        index = (at - usable.begin()) + step;
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(usable.size()))
            return nullptr; // past either end: on to the controls around the list
    }
    return usable[static_cast<std::size_t>(index)]; // the engine scrolls it into view
}

// Does nothing when the object is gone or has no Label in it, so callers need not check first.
void SetLabelText(const ObjectRef& object, const std::string& text)
{
    if (GameObject* target = object.Get())
        if (auto* label = target->GetComponentInChildren<Label>())
            label->SetText(text);
}

void SetLabelText(const Ref<Label>& label, const std::string& text)
{
    if (Label* target = label.Get())
        target->SetText(text);
}

} // namespace velquin::platform
