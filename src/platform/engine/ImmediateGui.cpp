#include "platform/engine/ImmediateGui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/app/App.h"
#include "platform/engine/Component.h"
#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {

struct PointerEvent {
    Vec2 point;
    bool down { false };
};

struct Drawn {
    GuiRect rect;
    std::string text;
    bool button { false };
};

struct GuiState {
    std::vector<std::weak_ptr<Component>> components;
    std::vector<PointerEvent> pointer;
    // Widgets of the last phase; entries past `drawnCount` keep their strings' storage, so an
    // unchanged overlay does not allocate.
    std::vector<Drawn> drawn;
    std::size_t drawnCount { 0 };
    float fontScale { 1 }; ///< the window's font scale SetFontSize set last
};

GuiState& State()
{
    static GuiState s_state;
    return s_state;
}

StaticReset s_reset([] {
    auto& s = State();
    s.components.clear();
    s.pointer.clear();
    s.drawnCount = 0;
});

// Moves leading pointer events into the context, stopping after one change of the button, which
// ImGui needs to see in a frame of its own.
void ApplyPointer(ImGuiIO& io)
{
    auto& queue = State().pointer;
    std::size_t used = 0;
    for (; used < queue.size(); ++used) {
        const PointerEvent& e = queue[used];
        io.MousePos = ImVec2(e.point.x, e.point.y);
        if (e.down != io.MouseDown[0]) {
            io.MouseDown[0] = e.down;
            ++used;
            break;
        }
    }
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(used));
}

const Drawn& Record(const GuiRect& rect, std::string_view text, bool button)
{
    auto& s = State();
    if (s.drawnCount == s.drawn.size())
        s.drawn.emplace_back();
    Drawn& d = s.drawn[s.drawnCount++];
    d.rect = rect;
    d.text.assign(text);
    d.button = button;
    return d;
}

// One ID per place, so that two widgets with one label (or one widget whose label changes between
// press and release) stay apart.
int PlaceId(const GuiRect& rect)
{
    const auto part = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)); };
    const std::uint32_t id = part(rect.x) * 73856093u ^ part(rect.y) * 19349663u ^ part(rect.width) * 83492791u;
    return static_cast<int>(id);
}

constexpr ImGuiWindowFlags kOverlayFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;

} // namespace

void ImmediateGui::Register(Component& component) { State().components.push_back(component.weak_from_this()); }

void ImmediateGui::RunPhase(Badge<Engine>, double dt)
{
    if (!ImGui::GetCurrentContext())
        return;
    auto& s = State();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui needs time to pass; a frame of zero length (a test's click) counts as a short one.
    io.DeltaTime = dt > 0 ? static_cast<float>(dt) : 1.0f / 1024.0f;
    ApplyPointer(io);
    s.drawnCount = 0;

    ImGui::NewFrame();
    // Every overlay draws into one transparent window over the whole screen, so that overlays
    // drawn together never hide each other's widgets from the pointer.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##overlays", nullptr, kOverlayFlags);
    std::erase_if(s.components, [](const std::weak_ptr<Component>& c) { return c.expired(); });
    // By index: an OnGUI may register another component.
    for (std::size_t i = 0; i < s.components.size(); ++i) {
        const auto component = s.components[i].lock();
        if (!component || !component->IsActiveAndEnabled())
            continue;
        SetFontSize(kDefaultFontSize);
        component->OnGUI();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
    // A finger that has left the glass hovers over nothing.
    if (s.pointer.empty() && !io.MouseDown[0])
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

int ImmediateGui::ScreenWidth() { return ImGui::GetCurrentContext() ? static_cast<int>(ImGui::GetIO().DisplaySize.x) : 0; }

int ImmediateGui::ScreenHeight() { return ImGui::GetCurrentContext() ? static_cast<int>(ImGui::GetIO().DisplaySize.y) : 0; }

float ImmediateGui::TextScale()
{
    return std::clamp(App().accessibility.fontScale, AccessibilityFacts::kMinFontScale, AccessibilityFacts::kMaxFontScale);
}

void ImmediateGui::SetFontSize(int pixels)
{
    const ImFont* font = ImGui::GetFont();
    const float density = std::max(1.0f, static_cast<float>(ScreenWidth()) / 720.0f);
    if (pixels > 0 && font && font->FontSize > 0) {
        State().fontScale = static_cast<float>(pixels) * density * TextScale() / font->FontSize;
        ImGui::SetWindowFontScale(State().fontScale);
    }
}

float ImmediateGui::TextWidth(std::string_view text)
{
    if (!ImGui::GetCurrentContext())
        return 0;
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

bool ImmediateGui::Button(const GuiRect& rect, std::string_view label)
{
    const Drawn& d = Record(rect, label, true);
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    ImGui::PushID(PlaceId(rect));
    // A label wider than its button (a larger text size in a narrow column) is drawn smaller.
    const float room = rect.width - 2 * ImGui::GetStyle().FramePadding.x;
    const float width = TextWidth(d.text);
    const float scale = State().fontScale;
    if (width > room && room > 0)
        ImGui::SetWindowFontScale(scale * room / width);
    const bool clicked = ImGui::Button(d.text.c_str(), ImVec2(rect.width, rect.height));
    if (width > room && room > 0)
        ImGui::SetWindowFontScale(scale);
    ImGui::PopID();
    return clicked;
}

void ImmediateGui::TextField(const GuiRect& rect, std::string_view text, float indent)
{
    const Drawn& d = Record(rect, text, false);
    // Drawn, not an ImGui input: that one is a window of its own and would hide the widgets that
    // an overlay puts over it from the pointer.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min(rect.x, rect.y), max(rect.x + rect.width, rect.y + rect.height);
    draw->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg), style.FrameRounding);
    if (style.FrameBorderSize > 0)
        draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0, style.FrameBorderSize);
    const ImVec2 at(min.x + indent + style.FramePadding.x, min.y + style.FramePadding.y);
    const ImVec4 clip(at.x, min.y, max.x - style.FramePadding.x, max.y);
    draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, ImGui::GetColorU32(ImGuiCol_Text), d.text.data(),
                  d.text.data() + d.text.size(), clip.z - at.x, &clip);
}

void ImmediateGui::QueuePointer(Vec2 screenPoint, bool down)
{
    State().pointer.push_back({ screenPoint, down });
}

bool ImmediateGui::PointerPending() { return !State().pointer.empty(); }

bool ImmediateGui::Covers(Vec2 screenPoint)
{
    const auto& s = State();
    for (std::size_t i = 0; i < s.drawnCount; ++i)
        if (s.drawn[i].rect.Contains(screenPoint))
            return true;
    return false;
}

const GuiRect* ImmediateGui::FindButton(std::string_view label)
{
    const auto& s = State();
    for (std::size_t i = 0; i < s.drawnCount; ++i)
        if (s.drawn[i].button && s.drawn[i].text == label)
            return &s.drawn[i].rect;
    return nullptr;
}

std::string ImmediateGui::DrawnButtons()
{
    const auto& s = State();
    std::string out;
    for (std::size_t i = 0; i < s.drawnCount; ++i)
        if (s.drawn[i].button)
            out += (out.empty() ? "\"" : ", \"") + s.drawn[i].text + "\"";
    return out.empty() ? "none" : out;
}

const std::string* ImmediateGui::DrawnTextField(std::size_t index)
{
    const auto& s = State();
    for (std::size_t i = 0; i < s.drawnCount; ++i)
        if (!s.drawn[i].button && index-- == 0)
            return &s.drawn[i].text;
    return nullptr;
}

} // namespace velquin::platform
