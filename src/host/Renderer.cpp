#include "host/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/Compositor.h"
#include "host/SceneSignature.h"
#include "host/SpriteCache.h"
#include "host/TextRenderer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Widgets.h"

namespace velquin::host {

using platform::Color;
using platform::GameObject;

namespace {
// The host's own colours, for what screens do not colour themselves.
// Around a canvas of another shape than the phone: the page colour, so the bands read as page.
constexpr Color kLetterbox = Color::Rgb(246, 244, 239);
constexpr Color kCanvas = Color::Rgb(246, 244, 239);
constexpr Color kControlOn = Color::Rgb(31, 95, 107);
// An off track and a field's outline stand 3:1 against the white card they are drawn on.
constexpr Color kControlOff = Color::Rgb(120, 128, 132);
constexpr Color kFieldBorder = Color::Rgb(122, 130, 134);
constexpr Color kFieldText = Color::Rgb(38, 50, 56);
// A placeholder reads as one by its slant and a lighter grey than typed text, and still stands
// 5.3:1 on a white field (4.8:1 on the page): the palette's muted text.
constexpr Color kPlaceholder = Color::Rgb(96, 110, 118);
constexpr Color kWhite = Color::Rgb(255, 255, 255);

// A control that cannot be used now is drawn in greys, with everything on it, so that the adult
// tells at a glance which controls work. Each colour becomes the grey of its own luminance
// (lifted a little towards white), so a text keeps its contrast with what it sits on.
/// The grey of the same luminance as `c` (sRGB), 0 to 1.
float GreyOf(platform::Color c)
{
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    const float y = 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
    return y <= 0.0031308f ? 12.92f * y : 1.055f * std::pow(y, 1 / 2.4f) - 0.055f;
}

platform::Color Grey(float v, float alpha) { return { v, v, v, alpha }; }

platform::Color Muted(platform::Color c) { return Grey(0.04f + 0.96f * GreyOf(c), c.a); }

// A locked button reads as switched off, not as a dark one: its fills go to a light grey and its
// text and lines to a dark grey, which keeps the text above 4.5:1 on every fill (0.32 on 0.80).
platform::Color LockedFill(platform::Color c) { return Grey(0.80f + 0.13f * GreyOf(c), c.a); }
platform::Color LockedInk(platform::Color c) { return Grey(0.26f + 0.06f * GreyOf(c), c.a); }
/// How much of a locked control's face picture is drawn over what lies under it.
constexpr float kLockedFace = 0.22f;
/// The tint of its pictures (already grey, lightest white): a white icon stands at 3:1 on the fill.
platform::Color LockedPicture(platform::Color c) { return Grey(0.45f, c.a); }

/// Whether `object` is itself a control that cannot be used now.
bool IsLockedControl(const GameObject& object)
{
    const auto locked = [](const auto* control) { return control && control->Enabled() && !control->interactable; };
    return locked(object.GetComponent<platform::Button>()) || locked(object.GetComponent<platform::Toggle>()) ||
           locked(object.GetComponent<platform::Slider>()) || locked(object.GetComponent<platform::TextInput>());
}

template <class... Widget>
bool ShowsAny(const GameObject& object)
{
    const auto shows = [](const auto* widget) { return widget && widget->Enabled(); };
    return (shows(object.GetComponent<Widget>()) || ...);
}

Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool Rotated(float degrees) { return std::fabs(std::fmod(degrees, 360.0f)) > 0.01f; }

// True for an OpenGL renderer whose GL is Mesa's rasteriser on the processor (llvmpipe, softpipe),
// as on a machine without a graphics card or under Xvfb.
bool RastersOnTheProcessor(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string_view::npos || text.find("softpipe") != std::string_view::npos ||
           text.find("Software Rasterizer") != std::string_view::npos;
}

SDL_FRect Snap(const SDL_FRect& r)
{
    const float x = std::round(r.x), y = std::round(r.y);
    return { x, y, std::round(r.x + r.w) - x, std::round(r.y + r.h) - y };
}
/// `color` at `opacity`, as the compositor's ink.
Compositor::Ink InkOf(Color color, float opacity)
{
    return { Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a * opacity) };
}

SDL_Color SdlColor(Color color, float opacity)
{
    return { Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a * opacity) };
}
} // namespace

struct Renderer::Shape {
    Picture mask;
    std::uint64_t lastUsed { 0 };
};

Renderer::Renderer() = default;

Renderer::~Renderer()
{
    m_textMeasure.Cancel(); // before the fonts it measures with
    m_textExtentMeasure.Cancel();
    // Pictures before the renderer their textures belong to.
    m_text.reset();
    m_sprites.reset();
    m_shapes.clear();
    m_compositor.reset();
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_sdlStarted) {
        IMG_Quit();
        TTF_Quit();
        SDL_Quit();
    }
}

bool Renderer::Open(const Config& config)
{
    m_config = config;
    if (config.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // Otherwise the offscreen window's surface is shown through an OpenGL texture, which
        // loads a software GL (slow, and most of the memory).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Touches are handled as touches; no mouse events are made up from them, nor touches from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    m_sdlStarted = true;
    if (TTF_Init() != 0) {
        m_error = std::string("TTF_Init: ") + TTF_GetError();
        return false;
    }
    IMG_Init(IMG_INIT_PNG);

    int w = config.outputWidth > 0 ? config.outputWidth : config.canvasWidth;
    int h = config.outputHeight > 0 ? config.outputHeight : config.canvasHeight;
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (!config.headless) {
        SDL_Rect usable {};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            const float fit = std::min({ 1.0f, 0.92f * static_cast<float>(usable.h) / static_cast<float>(h),
                                         0.92f * static_cast<float>(usable.w) / static_cast<float>(w) });
            w = std::max(1, static_cast<int>(static_cast<float>(w) * fit));
            h = std::max(1, static_cast<int>(static_cast<float>(h) * fit));
        }
        flags |= SDL_WINDOW_RESIZABLE;
    }
    m_window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!m_window) {
        m_error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    SDL_Renderer* gpu = nullptr;
    if (!config.headless)
        gpu = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (gpu && RastersOnTheProcessor(gpu)) {
        // A GL that rasterises on the processor redraws the whole window every frame; the app's
        // canvas keeps its pixels and shows only the rectangles that changed.
        SDL_DestroyRenderer(gpu);
        gpu = nullptr;
        // The window's own pixels, sent with X11's shared memory, not through GL again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Pictures come and go by the hundred as screens change: each large one gets a mapping of its
    // own, given back to the system when freed, not a hole in the heap. Left to itself glibc
    // raises this bound to the largest block freed, and pictures then stay in the heap.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    m_compositor = std::make_unique<Compositor>();
    bool opened = false;
    if (gpu) {
        opened = m_compositor->OpenRenderer(gpu);
    } else {
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(m_window, &pw, &ph);
        opened = m_compositor->OpenCanvas(pw, ph, config.headless ? nullptr : m_window);
    }
    if (!opened) {
        m_error = std::string("no renderer: ") + SDL_GetError();
        return false;
    }
    m_software = m_compositor->OnCanvas();
    m_text = std::make_unique<TextRenderer>(*m_compositor);
    m_text->Open();
    // The widgets lay out text areas and cut labels by the widths these fonts draw.
    m_textMeasure = platform::MeasureTextWith([text = m_text.get()](std::string_view s, float fontSize, bool bold) {
        return static_cast<float>(text->Width(s, std::max(1, static_cast<int>(std::round(fontSize))), bold));
    });
    m_textExtentMeasure = platform::MeasureTextExtentWith([text = m_text.get()](std::string_view s, float fontSize, bool bold, float width,
                                                                                platform::TextMarks marks) {
        const auto size = text->Measure(s, std::max(1, static_cast<int>(std::round(fontSize))), bold,
                                        width > 0 ? std::max(1, static_cast<int>(width)) : 0, marks);
        return platform::TextExtent { static_cast<float>(size.width), static_cast<float>(size.height) };
    });
    m_sprites = std::make_unique<SpriteCache>(*m_compositor, config.imagesFolder);
    UpdateView();
    return true;
}

SDL_Renderer* Renderer::SdlRenderer() const { return m_compositor ? m_compositor->Sdl() : nullptr; }

std::uint64_t Renderer::SdlGeneration() const { return m_compositor ? m_compositor->Generation() : 0; }

void Renderer::SetCanvas(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == m_config.canvasWidth && height == m_config.canvasHeight))
        return;
    m_config.canvasWidth = width;
    m_config.canvasHeight = height;
    m_hasPicture = false;
    UpdateView();
}

void Renderer::UpdateView()
{
    int ow = 0, oh = 0;
    m_compositor->OutputSize(ow, oh);
    const float cw = static_cast<float>(m_config.canvasWidth), ch = static_cast<float>(m_config.canvasHeight);
    m_scale = std::min(static_cast<float>(ow) / cw, static_cast<float>(oh) / ch);
    if (m_scale <= 0)
        m_scale = 1;
    m_offsetX = std::round((static_cast<float>(ow) - cw * m_scale) / 2);
    m_offsetY = std::round((static_cast<float>(oh) - ch * m_scale) / 2);
}

SDL_FRect Renderer::ToWindow(const platform::Rect& rect) const
{
    const float w = std::fabs(rect.size.x), h = std::fabs(rect.size.y);
    const float left = rect.centre.x - w / 2 + static_cast<float>(m_config.canvasWidth) / 2;
    const float top = static_cast<float>(m_config.canvasHeight) / 2 - (rect.centre.y + h / 2);
    return { m_offsetX + left * m_scale, m_offsetY + top * m_scale, w * m_scale, h * m_scale };
}

platform::Vec2 Renderer::WindowToCanvas(float x, float y) const
{
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    m_compositor->OutputSize(ow, oh);
    // Window points to output pixels (they differ on high-density displays).
    const float px = ww > 0 ? x * static_cast<float>(ow) / static_cast<float>(ww) : x;
    const float py = wh > 0 ? y * static_cast<float>(oh) / static_cast<float>(wh) : y;
    return { (px - m_offsetX) / m_scale - static_cast<float>(m_config.canvasWidth) / 2,
             static_cast<float>(m_config.canvasHeight) / 2 - (py - m_offsetY) / m_scale };
}

platform::Vec2 Renderer::NormalizedToCanvas(float x, float y) const
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    return WindowToCanvas(x * static_cast<float>(ww), y * static_cast<float>(wh));
}

void Renderer::Draw(const platform::Engine& engine, bool whole)
{
    if (m_compositor->FollowWindow()) {
        // A new canvas at the window's new size: what was lent was made on the old renderer.
        m_sprites->ForgetLent();
        m_hasPicture = false;
    }
    UpdateView();
    const SDL_Rect canvas { static_cast<int>(m_offsetX), static_cast<int>(m_offsetY),
                            static_cast<int>(std::round(static_cast<float>(m_config.canvasWidth) * m_scale)),
                            static_cast<int>(std::round(static_cast<float>(m_config.canvasHeight) * m_scale)) };
    int ow = 0, oh = 0;
    m_compositor->OutputSize(ow, oh);
    m_focused = engine.FocusedInput().Get();
    m_time = engine.Time();
    m_planned.clear();
    engine.ForEachRoot([&](const GameObject& root) { Plan(root, 1.0f, 0.0f, false, m_planned); });
    // What an opaque page over the whole canvas hides (the screen under a playing clip) would be
    // painted over at once: it is neither drawn nor looked at for changes.
    for (std::size_t i = m_planned.size(); i-- > 1;)
        if (CoversCanvas(m_planned[i], canvas)) {
            m_planned.erase(m_planned.begin(), m_planned.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Another renderer's back buffer is undefined after a present: only the canvas's pixels are
    // the last picture.
    std::vector<SDL_Rect>& areas = m_areas;
    areas.clear();
    const bool partial = m_software && !whole && m_hasPicture && ow == m_pictureWidth && oh == m_pictureHeight &&
                         ChangedAreas(m_drawn, m_planned, canvas, areas);
    m_lastDrawnArea = 0;
    m_wholePass = !partial;
    if (partial) {
        for (const SDL_Rect& area : areas) {
            DrawArea(engine, canvas, area);
            m_lastDrawnArea += static_cast<std::int64_t>(area.w) * area.h;
        }
        // The pictures no pass drew are still in the picture: their rasterisations stay.
        for (const Drawn& drawn : m_planned)
            if (std::none_of(areas.begin(), areas.end(), [&](const SDL_Rect& area) {
                    return SDL_HasIntersection(&drawn.bounds, &area);
                }))
                if (const auto* image = drawn.object->GetComponent<platform::Image>(); image && !image->sprite.empty()) {
                    SDL_FRect dest {};
                    const Picture* picture = nullptr;
                    SDL_Texture* lent = nullptr;
                    ImagePicture(*image, drawn.rect, drawn.locked, dest, picture, lent);
                }
    } else {
        if (canvas.x > 0 || canvas.y > 0 || canvas.w < ow || canvas.h < oh)
            m_compositor->Clear(SdlColor(kLetterbox, 1));
        DrawArea(engine, canvas, canvas);
        m_lastDrawnArea = static_cast<std::int64_t>(canvas.w) * canvas.h;
    }
    m_compositor->SetClip(nullptr);
    std::swap(m_drawn, m_planned);
    m_hasPicture = true;
    m_pictureWidth = ow;
    m_pictureHeight = oh;

    // A screen drawn whole for the first time drew all it shows: what the screens before it left
    // in the caches goes.
    if (engine.ActiveScreen() != m_screen) {
        m_screen = engine.ActiveScreen();
        m_screenChanged = true;
    }
    const bool newScreen = m_screenChanged && !partial;
    if (newScreen) {
        m_screenChanged = false;
        m_text->ForgetUnusedBefore(m_frame);
        m_sprites->ForgetUnusedBefore(m_frame);
        std::erase_if(m_shapes, [this](const auto& shape) { return shape.second->lastUsed < m_frame; });
    }
    ++m_frame;
    m_text->EndFrame(m_frame);
    m_sprites->EndFrame(m_frame);
    // The pictures let go leave holes in the heap that the next ones do not fill: the free pages
    // go back to the system on a new screen and every ten seconds of drawing (a still screen
    // draws a few frames a second, so not by frames).
    const std::uint64_t now = SDL_GetTicks64();
    if (newScreen || now - m_trimmedAt >= 10000) {
        m_trimmedAt = now;
        malloc_trim(0);
    }
    // Only a whole drawing draws every shape in the picture.
    if (!partial && m_frame - m_shapesSwept >= 120) {
        m_shapesSwept = m_frame;
        for (auto it = m_shapes.begin(); it != m_shapes.end();) {
            if (m_frame - it->second->lastUsed > 240) {
                it = m_shapes.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool Renderer::CoversCanvas(const Drawn& drawn, const SDL_Rect& canvas) const
{
    if (drawn.ring || Rotated(drawn.rotation))
        return false;
    const auto* panel = drawn.object->GetComponent<platform::Panel>();
    if (!panel || !panel->Enabled() || panel->cornerRadius > 0 || Channel(panel->background.a * drawn.opacity) != 255)
        return false;
    const SDL_FRect r = Snap(drawn.rect);
    return r.x <= static_cast<float>(canvas.x) && r.y <= static_cast<float>(canvas.y) &&
           r.x + r.w >= static_cast<float>(canvas.x + canvas.w) && r.y + r.h >= static_cast<float>(canvas.y + canvas.h);
}

bool Renderer::ImagePicture(const platform::Image& image, const SDL_FRect& rect, bool locked, SDL_FRect& dest,
                            const Picture*& picture, SDL_Texture*& lent)
{
    const auto natural = m_sprites->Natural(image.sprite);
    if (natural.width <= 0 || natural.height <= 0)
        return false;
    dest = rect;
    if (image.preserveAspect) {
        const float fit = std::min(rect.w / static_cast<float>(natural.width), rect.h / static_cast<float>(natural.height));
        dest.w = static_cast<float>(natural.width) * fit;
        dest.h = static_cast<float>(natural.height) * fit;
        dest.x = rect.x + (rect.w - dest.w) / 2;
        dest.y = rect.y + (rect.h - dest.h) / 2;
    }
    // A gem keeps its size as it drifts: each of its sizes is one more scaled copy.
    dest = m_sprites->Stepped(image.sprite)
               ? SDL_FRect { std::round(dest.x), std::round(dest.y), std::round(dest.w), std::round(dest.h) }
               : Snap(dest);
    const SpriteCache::Found found = m_sprites->Get(image.sprite, static_cast<int>(dest.w), static_cast<int>(dest.h), locked);
    picture = found.picture;
    lent = found.lent;
    return static_cast<bool>(found);
}

void Renderer::DrawArea(const platform::Engine& engine, const SDL_Rect& canvas, const SDL_Rect& area)
{
    m_area = area;
    m_compositor->SetClip(&area);
    // Most screens start with an opaque page, which would paint over the fill at once.
    FirstDraw first = FirstDraw::Nothing;
    engine.ForEachRoot([&](const GameObject& root) {
        if (first == FirstDraw::Nothing)
            first = FirstDrawOf(root, 1.0f, 0.0f, canvas);
    });
    const SDL_FRect whole { static_cast<float>(canvas.x), static_cast<float>(canvas.y), static_cast<float>(canvas.w),
                            static_cast<float>(canvas.h) };
    if (first != FirstDraw::OpaquePage)
        Fill(whole, kCanvas, 1);
    // Labels are drawn in every pass: a text may run past its box.
    for (const Drawn& drawn : m_planned)
        if (drawn.text || SDL_HasIntersection(&drawn.bounds, &area))
            DrawObject(drawn);
}

void Renderer::Plan(const GameObject& object, float parentOpacity, float parentRotation, bool locked,
                    std::vector<Drawn>& out) const
{
    // The same objects DrawObject skips, with the same opacity, rotation and greys.
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    const float opacity = parentOpacity * std::clamp(object.Opacity(), 0.0f, 1.0f);
    if (opacity <= 0.002f)
        return;
    const float rotation = parentRotation + object.GetLayout().rotation;
    // Each widget looked up once: this runs for every object in every frame.
    const bool hasAny = !object.Components().empty();
    const auto* panel = hasAny ? object.GetComponent<platform::Panel>() : nullptr;
    const auto* image = hasAny ? object.GetComponent<platform::Image>() : nullptr;
    const auto* label = hasAny ? object.GetComponent<platform::Label>() : nullptr;
    const auto* input = hasAny ? object.GetComponent<platform::TextInput>() : nullptr;
    const auto* toggle = hasAny ? object.GetComponent<platform::Toggle>() : nullptr;
    const auto* slider = hasAny ? object.GetComponent<platform::Slider>() : nullptr;
    const auto* button = hasAny ? object.GetComponent<platform::Button>() : nullptr;
    const auto shows = [](const auto* widget) { return widget && widget->Enabled(); };
    const auto lockedControl = [](const auto* control) { return control && control->Enabled() && !control->interactable; };
    locked = locked || lockedControl(button) || lockedControl(toggle) || lockedControl(slider) || lockedControl(input);
    const bool text = shows(label) || shows(input);
    if (text || shows(panel) || shows(image) || shows(toggle) || shows(slider)) {
        const SDL_FRect rect = ToWindow(object.WorldRect());
        float w = rect.w, h = rect.h;
        if (Rotated(rotation)) {
            // About its centre: the turned rectangle's box.
            const float radians = rotation * 3.14159265f / 180.0f;
            const float c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
            w = rect.w * c + rect.h * s;
            h = rect.w * s + rect.h * c;
        }
        // A pixel of slack for rounding and filtering on every side.
        const float cx = rect.x + rect.w / 2, cy = rect.y + rect.h / 2;
        const int x0 = static_cast<int>(std::floor(cx - w / 2)) - 2, y0 = static_cast<int>(std::floor(cy - h / 2)) - 2;
        const int x1 = static_cast<int>(std::ceil(cx + w / 2)) + 2, y1 = static_cast<int>(std::ceil(cy + h / 2)) + 2;
        Drawn drawn;
        drawn.object = &object;
        drawn.rect = rect;
        drawn.opacity = opacity;
        drawn.rotation = rotation;
        drawn.locked = locked;
        drawn.text = shows(label);
        drawn.bounds = { x0, y0, x1 - x0, y1 - y0 };
        // A text may run past its box; panels, pictures, switches and sliders stay inside theirs.
        drawn.bounded = !text;
        std::uint64_t h64 = ObjectSignature(object);
        const auto mix = [&h64](std::uint64_t v) { h64 = (h64 ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull; };
        std::uint32_t bits = 0;
        std::memcpy(&bits, &opacity, sizeof bits);
        mix(bits);
        std::memcpy(&bits, &rotation, sizeof bits);
        mix(bits);
        mix(locked ? 1 : 0);
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x0)) << 32) | static_cast<std::uint32_t>(y0));
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x1)) << 32) | static_cast<std::uint32_t>(y1));
        if (m_focused == &object)
            mix(std::fmod(m_time, 1.0) < 0.5 ? 2 : 3);
        // A lent texture (a clip's frame) changes its pixels without the tree telling.
        if (shows(image) && m_sprites->LentChangesTotal() > 0)
            mix(m_sprites->LentChanges(image->sprite));
        // A sprite the cache begins to scale from steps is placed and scaled another way: what
        // was drawn of it before is drawn again, not left until something covers it.
        if (shows(image) && !image->sprite.empty() && m_sprites->Stepped(image->sprite))
            mix(4);
        drawn.signature = h64;
        out.push_back(drawn);
    }
    for (const auto& child : object.Children())
        Plan(*child, opacity, rotation, locked, out);
    if (m_focused == &object && !object.GetComponent<platform::TextInput>()) {
        // The ring of a control the keyboard reached goes over its children.
        const SDL_FRect rect = ToWindow(object.WorldRect());
        const auto& layout = object.GetLayout();
        const float k = layout.size.x > 0 ? rect.w / layout.size.x : m_scale;
        const int margin = static_cast<int>(std::ceil(10 * k)) + 2;
        Drawn ring;
        ring.object = &object;
        ring.rect = rect;
        ring.opacity = opacity;
        ring.rotation = rotation;
        ring.locked = locked;
        ring.ring = true;
        // Turned, its box is no larger than its diagonal.
        const float reach = Rotated(rotation) ? std::hypot(rect.w, rect.h) : 0;
        ring.bounds = { static_cast<int>(std::floor(rect.x - reach / 2)) - margin,
                        static_cast<int>(std::floor(rect.y - reach / 2)) - margin,
                        static_cast<int>(std::ceil(rect.w + reach)) + 2 * margin,
                        static_cast<int>(std::ceil(rect.h + reach)) + 2 * margin };
        ring.signature = (ObjectSignature(object) ^ 0x5bd1e995u) * 0x100000001b3ull +
                         ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(ring.bounds.x)) << 32) |
                          static_cast<std::uint32_t>(ring.bounds.y)) +
                         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ring.bounds.w)) << 16) + std::bit_cast<std::uint32_t>(opacity);
        out.push_back(ring);
    }
}

bool Renderer::ChangedAreas(const std::vector<Drawn>& before, const std::vector<Drawn>& now, const SDL_Rect& canvas,
                            std::vector<SDL_Rect>& areas) const
{
    std::unordered_map<const GameObject*, std::size_t> index;
    index.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        index.emplace(before[i].object, i);
    std::vector<bool> kept(before.size(), false);
    std::vector<SDL_Rect> changed;
    std::size_t lastKept = 0;
    bool anyKept = false;
    for (const Drawn& n : now) {
        const auto it = index.find(n.object);
        if (it == index.end()) {
            if (!n.bounded)
                return false;
            changed.push_back(n.bounds);
            continue;
        }
        const Drawn& o = before[it->second];
        // What stays must keep its order, or what covers what changed.
        if (anyKept && it->second <= lastKept)
            return false;
        anyKept = true;
        lastKept = it->second;
        kept[it->second] = true;
        if (o.signature == n.signature)
            continue;
        if (!o.bounded || !n.bounded)
            return false;
        changed.push_back(o.bounds);
        changed.push_back(n.bounds);
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i]) {
            if (!before[i].bounded)
                return false;
            changed.push_back(before[i].bounds);
        }
    areas.clear();
    for (const SDL_Rect& r : changed) {
        SDL_Rect cut {};
        if (SDL_IntersectRect(&r, &canvas, &cut))
            areas.push_back(cut);
    }
    // Rectangles that overlap or nearly touch are drawn as one: each pass walks the whole tree.
    const auto area = [](const SDL_Rect& r) { return static_cast<std::int64_t>(r.w) * r.h; };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < areas.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < areas.size() && !merged; ++j) {
                SDL_Rect both {};
                SDL_UnionRect(&areas[i], &areas[j], &both);
                if (area(both) <= area(areas[i]) + area(areas[j]) + 64 * 64 || areas.size() > 12) {
                    areas[i] = both;
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    std::int64_t total = 0;
    for (const SDL_Rect& r : areas)
        total += area(r);
    return total * 2 <= area(canvas);
}

std::uint64_t Renderer::SpriteRasterisations() const { return m_sprites ? m_sprites->Rasterisations() : 0; }

void Renderer::LendSprite(const std::string& sprite, SDL_Texture* texture, int width, int height)
{
    if (m_sprites)
        m_sprites->Lend(sprite, texture, width, height);
}

void Renderer::LentSpriteChanged(const std::string& sprite)
{
    if (m_sprites)
        m_sprites->LentChanged(sprite);
}

std::uint64_t Renderer::LentChanges() const { return m_sprites ? m_sprites->LentChangesTotal() : 0; }

void Renderer::WithdrawSprite(const std::string& sprite)
{
    if (m_sprites)
        m_sprites->WithdrawLent(sprite);
}

void Renderer::Present()
{
    // In a window, the canvas sends only what the last Draw changed to the display.
    m_compositor->Present(m_wholePass ? nullptr : &m_areas);
}

bool Renderer::ReadPixels(std::vector<std::uint32_t>& pixels, int& width, int& height)
{
    m_compositor->OutputSize(width, height);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return !pixels.empty() && m_compositor->ReadPixels({ 0, 0, width, height }, pixels.data(), width * 4);
}

bool Renderer::SavePng(const std::string& file)
{
    int w = 0, h = 0;
    m_compositor->OutputSize(w, h);
    const SDL_Rect area { 0, 0, w, h };
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    bool ok = m_compositor->ReadPixels(area, static_cast<std::uint32_t*>(surface->pixels), surface->pitch);
    if (ok) {
        std::error_code ec;
        const std::filesystem::path path(file);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ec);
        ok = IMG_SavePNG(surface, file.c_str()) == 0;
    }
    if (!ok)
        m_error = std::string("screenshot ") + file + ": " + SDL_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Shapes

void Renderer::Fill(const SDL_FRect& rect, Color color, float opacity)
{
    if (color.a * opacity > 0.002f)
        m_compositor->Fill(rect, SdlColor(color, opacity));
}

const Picture* Renderer::ShapeMask(int w, int h, int radius, int ring)
{
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    const std::uint64_t key = (static_cast<std::uint64_t>(w) << 48) | (static_cast<std::uint64_t>(h) << 32) |
                              (static_cast<std::uint64_t>(radius & 0xFFFF) << 16) | static_cast<std::uint64_t>(ring & 0xFFFF);
    if (auto it = m_shapes.find(key); it != m_shapes.end()) {
        it->second->lastUsed = m_frame;
        return it->second->mask ? &it->second->mask : nullptr;
    }
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Signed distance to a rounded box centred in the mask; coverage is 0.5 - distance.
    auto distance = [](float px, float py, float hw, float hh, float r) {
        const float qx = std::fabs(px) - (hw - r), qy = std::fabs(py) - (hh - r);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
    };
    const float hw = static_cast<float>(w) / 2, hh = static_cast<float>(h) / 2;
    const float r = std::min({ static_cast<float>(radius), hw, hh });
    const float inset = static_cast<float>(ring);
    const float ri = std::max(0.0f, r - inset);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = static_cast<float>(x) + 0.5f - hw, py = static_cast<float>(y) + 0.5f - hh;
            float cover = std::clamp(0.5f - distance(px, py, hw, hh, r), 0.0f, 1.0f);
            if (ring > 0 && hw > inset && hh > inset)
                cover -= std::clamp(0.5f - distance(px, py, hw - inset, hh - inset, ri), 0.0f, 1.0f);
            coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(cover, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    auto shape = std::make_unique<Shape>();
    shape->mask = m_compositor->MakeMask(w, h, coverage.data());
    shape->lastUsed = m_frame;
    const Picture* mask = shape->mask ? &shape->mask : nullptr;
    m_shapes[key] = std::move(shape);
    return mask;
}

void Renderer::DrawPicture(const Picture& picture, const SDL_Rect* part, const SDL_FRect& rect, Color color,
                           float opacity, float rotation)
{
    // SDL turns clockwise; the tree's rotation turns anticlockwise.
    m_compositor->Draw(picture, part, rect, InkOf(color, opacity), Rotated(rotation) ? -rotation : 0.0f);
}

void Renderer::DrawShape(const SDL_FRect& rect, float radius, int ring, Color color, float opacity, float rotation)
{
    const SDL_FRect r = Snap(rect);
    if (const Picture* mask = ShapeMask(static_cast<int>(r.w), static_cast<int>(r.h), static_cast<int>(std::round(radius)), ring))
        DrawPicture(*mask, nullptr, r, color, opacity, rotation);
}

void Renderer::FillRoundedRect(const SDL_FRect& rect, float radius, Color color, float opacity, float rotation)
{
    const SDL_FRect r = Snap(rect);
    if (r.w < 1 || r.h < 1 || color.a * opacity <= 0.002f)
        return;
    const int rad = static_cast<int>(std::round(std::min({ radius, r.w / 2, r.h / 2 })));
    if (Rotated(rotation)) {
        DrawShape(r, static_cast<float>(rad), 0, color, opacity, rotation);
        return;
    }
    if (rad < 1) {
        Fill(r, color, opacity);
        return;
    }
    // Nine pieces that do not overlap, so a translucent fill stays even: four corners from a
    // disc mask, two strips and a band.
    const float R = static_cast<float>(rad);
    const SDL_FRect rects[] = { { r.x + R, r.y, r.w - 2 * R, R }, { r.x + R, r.y + r.h - R, r.w - 2 * R, R }, { r.x, r.y + R, r.w, r.h - 2 * R } };
    for (const auto& piece : rects)
        if (piece.w > 0 && piece.h > 0)
            Fill(piece, color, opacity);
    const Picture* disc = ShapeMask(2 * rad, 2 * rad, rad, 0);
    if (!disc)
        return;
    const SDL_Rect src[] = { { 0, 0, rad, rad }, { rad, 0, rad, rad }, { 0, rad, rad, rad }, { rad, rad, rad, rad } };
    const SDL_FRect dst[] = { { r.x, r.y, R, R }, { r.x + r.w - R, r.y, R, R }, { r.x, r.y + r.h - R, R, R }, { r.x + r.w - R, r.y + r.h - R, R, R } };
    for (int i = 0; i < 4; ++i)
        DrawPicture(*disc, &src[i], dst[i], color, opacity, 0);
}

void Renderer::StrokeRoundedRect(const SDL_FRect& rect, float radius, float borderWidth, Color color, float opacity,
                                 float rotation)
{
    const SDL_FRect r = Snap(rect);
    const int bw = std::max(1, static_cast<int>(std::round(borderWidth)));
    if (r.w < 1 || r.h < 1 || color.a * opacity <= 0.002f)
        return;
    int rad = static_cast<int>(std::round(std::min({ radius, r.w / 2, r.h / 2 })));
    if (Rotated(rotation)) {
        DrawShape(r, static_cast<float>(rad), bw, color, opacity, rotation);
        return;
    }
    rad = std::max(rad, bw);
    const float R = static_cast<float>(rad), B = static_cast<float>(bw);
    const SDL_FRect edges[] = { { r.x + R, r.y, r.w - 2 * R, B }, { r.x + R, r.y + r.h - B, r.w - 2 * R, B }, { r.x, r.y + R, B, r.h - 2 * R }, { r.x + r.w - B, r.y + R, B, r.h - 2 * R } };
    for (const auto& edge : edges)
        if (edge.w > 0 && edge.h > 0)
            Fill(edge, color, opacity);
    const Picture* ring = ShapeMask(2 * rad, 2 * rad, rad, bw);
    if (!ring)
        return;
    const SDL_Rect src[] = { { 0, 0, rad, rad }, { rad, 0, rad, rad }, { 0, rad, rad, rad }, { rad, rad, rad, rad } };
    const SDL_FRect dst[] = { { r.x, r.y, R, R }, { r.x + r.w - R, r.y, R, R }, { r.x, r.y + r.h - R, R, R }, { r.x + r.w - R, r.y + r.h - R, R, R } };
    for (int i = 0; i < 4; ++i)
        DrawPicture(*ring, &src[i], dst[i], color, opacity, 0);
}

// ---------------------------------------------------------------------------------------------
// The tree

void Renderer::DrawText(const GameObject& object, const std::string& text, float fontSize, bool bold, int align,
                        Color color, float opacity, float rotation, float padding)
{
    const SDL_FRect rect = ToWindow(object.WorldRect());
    const auto& layout = object.GetLayout();
    const float k = layout.size.x > 0 ? rect.w / layout.size.x : m_scale;
    const auto* label = object.GetComponent<platform::Label>();
    const bool wrap = label && label->wrap;
    const auto marks = label ? label->marks : platform::TextMarks::Plain;
    const int wrapWidth = wrap ? std::max(1, static_cast<int>(rect.w - 2 * padding * k)) : 0;
    int size = static_cast<int>(std::round(fontSize * k));
    if (label && label->ellipsis && !wrap && layout.size.x > 0) {
        const std::string cut = platform::FitWithEllipsis(text, fontSize, bold, layout.size.x - 2 * padding);
        if (cut != text) {
            DrawText(object, cut, fontSize, bold, align, color, opacity, rotation, padding);
            return;
        }
    }
    auto t = m_text->Get(text, size, bold, static_cast<platform::TextAlign>(align), wrapWidth, marks);
    // Best fit: smaller sizes, a tenth at a time, until the text is no taller than its box (and,
    // on one line, no wider).
    const int smallest = std::max(1, size / 3);
    const auto overflows = [&] {
        return static_cast<float>(t.height) > rect.h ||
               (!wrap && static_cast<float>(t.width) > rect.w - 2 * padding * k);
    };
    while (label && label->bestFit && t.picture && overflows() && size > smallest) {
        size = std::max(smallest, size - std::max(1, size / 10));
        t = m_text->Get(text, size, bold, static_cast<platform::TextAlign>(align), wrapWidth, marks);
    }
    if (!t.picture)
        return;
    const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
    float x = rect.x + (rect.w - w) / 2;
    if (align == static_cast<int>(platform::TextAlign::Left))
        x = rect.x + padding * k;
    else if (align == static_cast<int>(platform::TextAlign::Right))
        x = rect.x + rect.w - padding * k - w;
    const SDL_FRect dest { std::round(x), std::round(rect.y + (rect.h - h) / 2), w, h };
    if (Rotated(rotation)) {
        // About the object's centre, not the text's.
        const SDL_FPoint pivot { rect.x + rect.w / 2 - dest.x, rect.y + rect.h / 2 - dest.y };
        m_compositor->Draw(*t.picture, nullptr, dest, InkOf(color, opacity), -rotation, &pivot);
    } else {
        m_compositor->Draw(*t.picture, nullptr, dest, InkOf(color, opacity));
    }
}

void Renderer::DrawTextAt(const std::string& text, int pixelSize, float x, float y, Color color, float opacity,
                          platform::TextMarks marks)
{
    const auto t = m_text->Get(text, pixelSize, false, platform::TextAlign::Left, 0, marks);
    if (!t.picture)
        return;
    const SDL_FRect dest { std::round(x), std::round(y), static_cast<float>(t.width), static_cast<float>(t.height) };
    m_compositor->Draw(*t.picture, nullptr, dest, InkOf(color, opacity));
}

void Renderer::DrawFieldText(const GameObject& object, const platform::TextInput& input, Color ink, Color caretInk,
                             float opacity)
{
    const SDL_FRect rect = ToWindow(object.WorldRect());
    const auto& layout = object.GetLayout();
    const float k = layout.size.x > 0 ? rect.w / layout.size.x : m_scale;
    const int pixelSize = static_cast<int>(std::round(input.fontSize * k));
    const float padding = platform::TextInput::kPadding * k;
    const float left = rect.x + padding, available = rect.w - 2 * padding;
    const float lineH = input.fontSize * 1.1f * k;
    const bool showCaret = m_focused == &object && std::fmod(m_time, 1.0) < 0.5;
    // Advances, spaces included: a caret after a typed space stands after it.
    auto width = [&](const std::string& text, platform::TextMarks marks = platform::TextMarks::Plain) {
        return static_cast<float>(m_text->Width(text, pixelSize, false, marks));
    };
    auto drawCaret = [&](float x, float centreY) {
        const SDL_FRect caret { std::round(x), centreY - lineH / 2, std::max(1.0f, 3 * k), lineH };
        Fill(caret, caretInk, opacity);
    };
    const std::size_t caret = input.Caret();
    if (!input.multiLine || input.text.empty()) {
        // One line: a text wider than the field scrolls so that the caret stays in it (at the end:
        // the end of the text shows). The placeholder sits after the caret.
        // The placeholder in italics; what was typed exactly as typed, "<i>" included.
        const auto marks = input.text.empty() ? platform::TextMarks::Italics : platform::TextMarks::Plain;
        const std::string shown = input.text.empty() ? "<i>" + input.DisplayText() : input.DisplayText();
        const float full = width(shown, marks);
        std::string before = input.text.substr(0, caret);
        if (input.masked) {
            std::string dots;
            for (unsigned char c : before)
                if ((c & 0xC0) != 0x80)
                    dots += "\xE2\x80\xA2"; // as DisplayText masks
            before = std::move(dots);
        }
        const float caretX = input.text.empty() ? 0 : width(before);
        const float scroll = full > available ? std::clamp(caretX - available, 0.0f, full - available) : 0;
        const float middle = rect.y + (input.multiLine ? padding / 2 + input.LineHeight() * k / 2 : rect.h / 2);
        const auto t = m_text->Get(shown, pixelSize, false, platform::TextAlign::Left, 0, marks);
        DrawTextAt(shown, pixelSize, left - scroll, middle - static_cast<float>(t.height) / 2, ink, opacity, marks);
        if (showCaret)
            drawCaret(left - scroll + caretX + (caretX > 0 ? 2 * k : -2 * k), middle);
        return;
    }
    // A text area: the lines from the first shown one, as many as fit.
    const auto lines = input.Lines();
    const std::size_t caretLine = platform::LineOfCaret(lines, caret);
    const float lineStep = input.LineHeight() * k;
    const std::size_t first = std::min(input.firstShownLine, lines.size() - 1);
    for (std::size_t i = first; i < lines.size() && i < first + static_cast<std::size_t>(std::max(1, input.maxLines)); ++i) {
        const float middle = rect.y + padding / 2 + lineStep * (static_cast<float>(i - first) + 0.5f);
        std::string line = input.text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        const auto t = m_text->Get(line, pixelSize, false, platform::TextAlign::Left, 0);
        DrawTextAt(line, pixelSize, left, middle - static_cast<float>(t.height) / 2, ink, opacity);
        if (showCaret && i == caretLine)
            drawCaret(left + width(input.text.substr(lines[i].begin, caret - lines[i].begin)) + 2 * k, middle);
    }
}

Renderer::FirstDraw Renderer::FirstDrawOf(const GameObject& object, float parentOpacity, float parentRotation,
                                          const SDL_Rect& canvas) const
{
    // The same objects DrawObject skips.
    if (!object.ActiveSelf() || object.IsDestroyed())
        return FirstDraw::Nothing;
    const float opacity = parentOpacity * std::clamp(object.Opacity(), 0.0f, 1.0f);
    if (opacity <= 0.002f)
        return FirstDraw::Nothing;
    const float rotation = parentRotation + object.GetLayout().rotation;
    if (const auto* panel = object.GetComponent<platform::Panel>(); panel && panel->Enabled()) {
        const SDL_FRect r = Snap(ToWindow(object.WorldRect()));
        const bool covers = r.x <= static_cast<float>(canvas.x) && r.y <= static_cast<float>(canvas.y) &&
                            r.x + r.w >= static_cast<float>(canvas.x + canvas.w) &&
                            r.y + r.h >= static_cast<float>(canvas.y + canvas.h);
        const bool opaque = Channel(panel->background.a * opacity) == 255;
        return covers && opaque && panel->cornerRadius <= 0 && !Rotated(rotation) ? FirstDraw::OpaquePage
                                                                                  : FirstDraw::Other;
    }
    if (ShowsAny<platform::Image, platform::TextInput, platform::Toggle, platform::Slider, platform::Label>(object))
        return FirstDraw::Other;
    for (const auto& child : object.Children())
        if (const FirstDraw first = FirstDrawOf(*child, opacity, rotation, canvas); first != FirstDraw::Nothing)
            return first;
    return FirstDraw::Nothing;
}

void Renderer::DrawObject(const Drawn& drawn)
{
    const GameObject& object = *drawn.object;
    const float opacity = drawn.opacity, rotation = drawn.rotation;
    m_locked = drawn.locked;
    auto ink = [this](platform::Color c) { return m_locked ? LockedInk(c) : c; };
    auto fill = [this](platform::Color c) { return m_locked ? LockedFill(c) : c; };
    auto picture = [this](platform::Color c) { return m_locked ? LockedPicture(c) : c; };
    // Switches and sliders keep their own shape when locked: only their colours go grey.
    auto grey = [this](platform::Color c) { return m_locked ? Muted(c) : c; };
    const auto& layout = object.GetLayout();
    const SDL_FRect rect = drawn.rect;
    if (drawn.ring) {
        // A button or toggle that the keyboard reached: a ring just outside it.
        const float k = layout.size.x > 0 ? rect.w / layout.size.x : m_scale;
        const auto* panel = object.GetComponent<platform::Panel>();
        const float gap = 6 * k, radius = (panel ? panel->cornerRadius : 16) * k + gap;
        StrokeRoundedRect({ rect.x - gap, rect.y - gap, rect.w + 2 * gap, rect.h + 2 * gap }, radius, 4 * k,
                          ink(kControlOn), opacity, rotation);
        m_locked = false;
        return;
    }
    const float k = layout.size.x > 0 ? rect.w / layout.size.x : m_scale; // window pixels per unit

    const auto* panel = object.GetComponent<platform::Panel>();
    if (panel && panel->Enabled()) {
        // A page or a shade over the whole canvas also covers the bands around it on a phone of
        // another shape, so that a dimmed page has no bright edges.
        const float cw = static_cast<float>(m_config.canvasWidth) * m_scale;
        const float ch = static_cast<float>(m_config.canvasHeight) * m_scale;
        const bool page = rect.w >= cw - 1 && rect.h >= ch - 1 && panel->cornerRadius <= 0 && !Rotated(rotation);
        int ow = 0, oh = 0;
        m_compositor->OutputSize(ow, oh);
        if (page && (ow > cw + 1 || oh > ch + 1)) {
            SDL_Rect clip {};
            const bool clipped = m_compositor->Clip(clip);
            // A pass over part of the picture leaves the rest, bands included, as it is.
            m_compositor->SetClip(m_wholePass ? nullptr : &m_area);
            FillRoundedRect({ 0, 0, static_cast<float>(ow), static_cast<float>(oh) }, 0, fill(panel->background), opacity, 0);
            m_compositor->SetClip(clipped ? &clip : nullptr);
        } else {
            FillRoundedRect(rect, panel->cornerRadius * k, fill(panel->background), opacity, rotation);
        }
        if (panel->borderWidth > 0)
            StrokeRoundedRect(rect, panel->cornerRadius * k, panel->borderWidth * k, ink(panel->border), opacity, rotation);
    }
    if (const auto* image = object.GetComponent<platform::Image>(); image && image->Enabled()) {
        if (image->sprite.empty()) {
            FillRoundedRect(rect, 0, fill(image->color), opacity, rotation);
        } else {
            SDL_FRect dest {};
            const Picture* drawn = nullptr;
            SDL_Texture* lent = nullptr;
            if (ImagePicture(*image, rect, m_locked, dest, drawn, lent)) {
                // A locked control's own picture is its face: faded into what lies under it, it
                // reads as a pale button; the pictures inside it are its icons.
                const bool face = IsLockedControl(object);
                const Color tint = face ? image->color : picture(image->color);
                const float alpha = face ? opacity * kLockedFace : opacity;
                if (drawn)
                    DrawPicture(*drawn, nullptr, dest, tint, alpha, rotation);
                else
                    m_compositor->DrawTexture(lent, dest, InkOf(tint, alpha), Rotated(rotation) ? -rotation : 0.0f);
            }
        }
    }
    if (const auto* input = object.GetComponent<platform::TextInput>(); input && input->Enabled()) {
        if (!panel) {
            FillRoundedRect(rect, 16 * k, fill(kWhite), opacity, rotation);
            StrokeRoundedRect(rect, 16 * k, (m_focused == &object ? 4.0f : 2.0f) * k,
                              ink(m_focused == &object ? kControlOn : kFieldBorder), opacity, rotation);
        }
        // The text is cut at the field's edges instead of running over what lies beside it.
        const platform::Color fieldInk = ink(input->text.empty() ? kPlaceholder : kFieldText);
        SDL_Rect outer {};
        const bool clipped = m_compositor->Clip(outer);
        const SDL_Rect field { static_cast<int>(std::ceil(rect.x + 6 * k)), static_cast<int>(std::floor(rect.y)),
                               static_cast<int>(rect.w - 12 * k), static_cast<int>(std::ceil(rect.h)) };
        SDL_Rect inner = field;
        if (clipped && !SDL_IntersectRect(&outer, &field, &inner))
            inner = { 0, 0, 0, 0 };
        m_compositor->SetClip(&inner);
        DrawFieldText(object, *input, fieldInk, ink(kFieldText), opacity);
        m_compositor->SetClip(clipped ? &outer : nullptr);
    }
    if (const auto* toggle = object.GetComponent<platform::Toggle>(); toggle && toggle->Enabled()) {
        const float trackH = std::min(rect.h * 0.8f, 64 * k), trackW = trackH * 1.75f;
        const float x = rect.w > trackW * 1.5f ? rect.x : rect.x + (rect.w - trackW) / 2;
        const SDL_FRect track { x, rect.y + (rect.h - trackH) / 2, trackW, trackH };
        FillRoundedRect(track, trackH / 2, grey(toggle->isOn ? kControlOn : kControlOff), opacity, rotation);
        const float knob = trackH - 8 * k;
        const SDL_FRect dot { toggle->isOn ? track.x + trackW - 4 * k - knob : track.x + 4 * k, track.y + 4 * k, knob, knob };
        FillRoundedRect(dot, knob / 2, grey(kWhite), opacity, rotation);
    }
    if (const auto* slider = object.GetComponent<platform::Slider>(); slider && slider->Enabled()) {
        const float range = slider->maxValue - slider->minValue;
        const float t = range != 0 ? std::clamp((slider->value - slider->minValue) / range, 0.0f, 1.0f) : 0.0f;
        const float knob = std::min(rect.h, 44 * k), trackH = std::max(2.0f, 10 * k);
        const SDL_FRect track { rect.x + knob / 2, rect.y + (rect.h - trackH) / 2, rect.w - knob, trackH };
        FillRoundedRect(track, trackH / 2, grey(kControlOff), opacity, rotation);
        FillRoundedRect({ track.x, track.y, track.w * t, trackH }, trackH / 2, grey(kControlOn), opacity, rotation);
        const SDL_FRect dot { track.x + track.w * t - knob / 2, rect.y + (rect.h - knob) / 2, knob, knob };
        FillRoundedRect(dot, knob / 2, grey(kWhite), opacity, rotation);
        StrokeRoundedRect(dot, knob / 2, 2 * k, grey(kControlOn), opacity, rotation);
    }
    if (const auto* label = object.GetComponent<platform::Label>(); label && label->Enabled())
        DrawText(object, label->text, label->fontSize, label->bold, static_cast<int>(label->align), ink(label->color),
                 opacity, rotation, 0);

    if (const auto* button = object.GetComponent<platform::Button>(); button && button->busy && button->Enabled()) {
        // A spinner at the button's right end: eight dots, the bright one going round twice a second.
        const auto* caption = object.GetComponentInChildren<platform::Label>();
        const Color dotInk = ink(caption ? caption->color : kWhite);
        const float radius = std::min(rect.h * 0.22f, 30 * k), dot = std::max(3.0f, radius * 0.36f);
        const float cx = rect.x + rect.w - radius - 40 * k, cy = rect.y + rect.h / 2;
        const int lead = static_cast<int>(std::floor(m_time * 16)) % 8;
        for (int i = 0; i < 8; ++i) {
            const float angle = static_cast<float>(i) * 3.14159265f / 4;
            const float fade = 1.0f - 0.1f * static_cast<float>((lead - i + 8) % 8); // a tail behind the bright one
            FillRoundedRect({ cx + radius * std::sin(angle) - dot / 2, cy - radius * std::cos(angle) - dot / 2, dot, dot },
                            dot / 2, dotInk, opacity * fade, rotation);
        }
    }
    m_locked = false;
}

} // namespace velquin::host
