// The engine's tweens: fades of an object's opacity and colour cross-fades of an image.
#include <algorithm>

#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRecords.h"
#include "platform/engine/Widgets.h"

namespace velquin::platform {

namespace {
/// With reduced motion a fade is instant: it lands on its end at the next tween pass.
double Length(double seconds) { return App().accessibility.reduceMotion ? 0.0 : seconds; }
} // namespace

void Engine::FadeIn(GameObject& object, double seconds)
{
    // Opacity goes to zero in the same call that shows the object, so it does not appear at its
    // old opacity before the first tween pass.
    object.SetActive(true);
    object.SetOpacity(0.0f);
    // An object has at most one opacity tween; an older one left in place would keep writing its
    // own values over the new fade.
    std::erase_if(m_tweens, [&](const Tween& t) { return t.kind == Tween::Kind::Opacity && t.object.lock().get() == &object; });
    Tween tween;
    tween.kind = Tween::Kind::Opacity;
    tween.object = object.weak_from_this();
    tween.fromOpacity = 0.0f;
    tween.toOpacity = 1.0f;
    tween.start = m_time;
    tween.duration = Length(seconds);
    m_tweens.push_back(std::move(tween));
}

void Engine::FadeOut(GameObject& object, double seconds)
{
    std::erase_if(m_tweens, [&](const Tween& t) { return t.kind == Tween::Kind::Opacity && t.object.lock().get() == &object; });
    Tween tween;
    tween.kind = Tween::Kind::Opacity;
    tween.object = object.weak_from_this();
    // Starts from the present opacity, so a fade-in interrupted at 0.4 goes from 0.4 down to 0
    // without a jump. The object stays active at the end, merely invisible.
    tween.fromOpacity = object.Opacity();
    tween.toOpacity = 0.0f;
    tween.start = m_time;
    tween.duration = Length(seconds);
    m_tweens.push_back(std::move(tween));
}

void Engine::CrossFadeColor(Image& image, Color target, double seconds)
{
    std::erase_if(m_tweens, [&](const Tween& t) { return t.kind == Tween::Kind::Colour && t.image.lock().get() == &image; });
    Tween tween;
    tween.kind = Tween::Kind::Colour;
    tween.image = image.weak_from_this();
    // A colour tween works on the image, but it records the object as well so that StopTweens can
    // find it.
    tween.object = image.Object().weak_from_this();
    tween.fromColour = image.color;
    tween.toColour = target;
    tween.start = m_time;
    tween.duration = Length(seconds);
    m_tweens.push_back(std::move(tween));
}

// Ends both kinds of tween and leaves opacity and colour at the values they have reached.
void Engine::StopTweens(GameObject& object)
{
    std::erase_if(m_tweens, [&](const Tween& t) { return t.object.lock().get() == &object; });
}

bool Engine::IsFading(const GameObject& object) const
{
    return std::any_of(m_tweens.begin(), m_tweens.end(), [&](const Tween& t) {
        return t.kind == Tween::Kind::Opacity && t.object.lock().get() == &object;
    });
}

void Engine::RunTweens()
{
    for (std::size_t i = 0; i < m_tweens.size();) {
        Tween& tween = m_tweens[i];
        // A length of zero goes straight to the end and avoids dividing by zero. With start 2.0,
        // duration 0.5 and time 2.2, t is 0.4, so a fade from 1 to 0 stands at 0.6.
        const double t = tween.duration <= 0 ? 1.0 : std::min(1.0, (m_time - tween.start) / tween.duration);
        bool alive = false;
        if (tween.kind == Tween::Kind::Opacity) {
            if (auto object = tween.object.lock(); object && !object->IsDestroyed()) {
                alive = true;
                object->SetOpacity(t >= 1.0 ? tween.toOpacity
                                            : tween.fromOpacity + (tween.toOpacity - tween.fromOpacity) * static_cast<float>(t));
            }
        } else if (auto component = tween.image.lock(); component && !component->m_destroyed) {
            alive = true;
            // The cast holds because CrossFadeColor, which makes the colour tweens, takes nothing
            // but an Image.
            auto& image = static_cast<Image&>(*component);
            // The end colour is assigned as given, so rounding in the blend cannot leave it
            // slightly off.
            if (t >= 1.0) {
                image.color = tween.toColour;
            } else {
                const float f = static_cast<float>(t);
                const Color& a = tween.fromColour;
                const Color& b = tween.toColour;
                image.color = { a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f };
            }
        }
        // Finished tweens and those whose target is gone are removed. The index stays put then, as
        // the next tween slides into this place.
        if (!alive || t >= 1.0)
            m_tweens.erase(m_tweens.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace velquin::platform
