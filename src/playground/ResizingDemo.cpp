/*
 * Scales the playground's pieces to the canvas once at start, then runs the hint cycle from a
 * clock test made every frame. Start calls Gems::newScreen before Layout, which reads Gems::canvas
 * and the fallback sizes. changeHint, fader and Update share index and timeActive, so a tap also
 * restarts the interval that Update measures.
 */
#include "playground/ResizingDemo.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "playground/Gems.h"

namespace velquin {

using platform::GameObject;

// The index advances even when the label can't be found, so that hint is passed over. Once index
// reaches the end of the list the call does nothing, which leaves the last text in place.
void ResizingDemo::changeHint()
{
    if (index < 0 || index >= static_cast<int>(hints.size()))
        return;
    if (GameObject* text = hintText.Get())
        if (auto* label = text->GetComponent<platform::Label>()) {
            const auto i = static_cast<std::size_t>(index);
            if (i < hintTextMaxSizes.size())
                label->fontSize = hintTextMaxSizes[i];
            label->SetText(hints[i]);
        }
    ++index;
}

void ResizingDemo::fader()
{
    timeActive = platform::Engine::Get().Time();
    changeHint();
    if (GameObject* button = hintButton.Get())
        button->SetActive(false);
}

void ResizingDemo::Layout()
{
    const GameObject* box = loginBox.Get();
    const GameObject* canvas = Gems::canvas.Get();
    if (!box || box->GetLayout().size.y <= 0)
        return;
    const float W = canvas && canvas->GetLayout().size.x > 0 ? canvas->GetLayout().size.x : Gems::xOffScreen;
    const float H = canvas && canvas->GetLayout().size.y > 0 ? canvas->GetLayout().size.y : Gems::yOffScreen;
    // Halves of the height in whole pixels.
    const float halfH = static_cast<float>(static_cast<int>(H / 2));
    // With W = 1000 and a box 400 high, f = 0.8 * 1000 / 400 = 2. The factors are multiplied into
    // the present scales, so a second Layout on the same objects would enlarge them again.
    const float f = 0.8f * W / box->GetLayout().size.y;
    if (GameObject* row = buttons.Get()) {
        auto& l = row->GetLayout();
        l.scale.x *= f;
        l.scale.y *= f;
        l.position.y = f * l.size.y - halfH;
    }
    if (GameObject* mark = logo.Get()) {
        auto& l = mark->GetLayout();
        // Kept from before the scaling, because the position below multiplies by f itself; the new
        // scale would count f twice.
        const float scaleBefore = l.scale.y;
        l.scale.x *= f;
        l.scale.y *= f;
        l.position.y = halfH - f * (scaleBefore * l.size.y) - 0.025f * H;
    }
    if (GameObject* strip = banner.Get()) {
        auto& l = strip->GetLayout();
        if (l.size.x > 0) {
            l.scale.x *= W / l.size.x;
            l.scale.y *= W / l.size.x;
        }
        l.position.y = halfH - 0.5f * f * l.size.y;
    }
    if (GameObject* hint = hintButton.Get()) {
        auto& l = hint->GetLayout();
        if (l.size.x > 0 && l.size.y > 0) {
            l.scale.x *= 0.9f * W / l.size.x;
            l.scale.y *= 0.06f * H / l.size.y;
        }
        // For H = 1000 this is -500 + 120 + 25 = -355.
        l.position.y = -halfH + 0.12f * H + 0.025f * H;
    }
}

void ResizingDemo::Start()
{
    Gems::newScreen();
    Layout();
    timeActive = platform::Engine::Get().Time();
    changeHint();
}

void ResizingDemo::Update()
{
    const double now = platform::Engine::Get().Time();
    if (now - timeActive <= HINT_SECONDS)
        return;
    timeActive = now;
    GameObject* button = hintButton.Get();
    if (!button)
        return;
    if (!button->ActiveSelf()) {
        button->SetActive(true);
    } else {
        button->SetActive(false);
        changeHint();
    }
}

} // namespace velquin
