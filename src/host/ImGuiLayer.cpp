#include "host/ImGuiLayer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host/Renderer.h"
#include "platform/engine/ImmediateGui.h"

namespace velquin::host {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

ImVec4 Rgb(int r, int g, int b, float a = 1.0f)
{
    return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a);
}

// Opaque dark widgets with white text (at least 12:1), so an overlay reads over any screen.
void ApplyStyle()
{
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark(&style);
    style.FrameRounding = 6;
    style.FrameBorderSize = 2;
    style.FramePadding = ImVec2(12, 10);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = Rgb(255, 255, 255);
    c[ImGuiCol_Button] = Rgb(38, 50, 56);
    c[ImGuiCol_ButtonHovered] = Rgb(55, 71, 79);
    c[ImGuiCol_ButtonActive] = Rgb(31, 95, 107);
    c[ImGuiCol_Border] = Rgb(176, 190, 197);
    c[ImGuiCol_FrameBg] = Rgb(20, 28, 32);
    c[ImGuiCol_FrameBgHovered] = Rgb(20, 28, 32);
    c[ImGuiCol_FrameBgActive] = Rgb(20, 28, 32);
    c[ImGuiCol_TextSelectedBg] = Rgb(31, 95, 107);
}

} // namespace

ImGuiLayer::~ImGuiLayer()
{
    if (!ImGui::GetCurrentContext())
        return;
    if (m_font)
        SDL_DestroyTexture(m_font);
    ImGui::DestroyContext();
}

bool ImGuiLayer::Open(SDL_Window* window, const Renderer& renderer)
{
    m_window = window;
    m_host = &renderer;
    m_renderer = renderer.SdlRenderer();
    m_generation = renderer.SdlGeneration();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing of the overlays is saved
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    UpdateDisplaySize();
    std::error_code ec;
    // Rasterised at twice the overlays' size (and the text size's): a phone's wide screen draws
    // them larger, and glyphs scaled down stay sharp where glyphs scaled up would blur.
    if (!std::filesystem::exists(kFont, ec) ||
        !io.Fonts->AddFontFromFileTTF(kFont, 2.0f * static_cast<float>(platform::ImmediateGui::kDefaultFontSize) *
                                                 platform::ImmediateGui::TextScale()))
        io.Fonts->AddFontDefault();
    ApplyStyle();
    // Only the atlas's coverage is kept (a quarter of its colour pixels); the texture is made when
    // an overlay is first drawn, and most runs never show one.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    io.Fonts->SetTexID(FontId());
    // The glyphs are in the atlas now, and the coverage is never cleared, so the atlas is never
    // built again from the font file's bytes (0.75 MB).
    for (ImFontConfig& config : io.Fonts->ConfigData)
        if (config.FontData && config.FontDataOwnedByAtlas) {
            IM_FREE(config.FontData);
            config.FontData = nullptr;
            config.FontDataSize = 0;
        }
    return pixels != nullptr;
}

void* ImGuiLayer::FontId() { return static_cast<ImTextureID>(&m_font); }

SDL_Texture* ImGuiLayer::FontTexture()
{
    if (m_font)
        return m_font;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (!pixels)
        return nullptr;
    m_font = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (m_font) {
        SDL_UpdateTexture(m_font, nullptr, pixels, 4 * w);
        SDL_SetTextureBlendMode(m_font, SDL_BLENDMODE_BLEND);
    }
    // The texture holds the colours now; they are made again from the coverage if it ever is.
    IM_FREE(io.Fonts->TexPixelsRGBA32);
    io.Fonts->TexPixelsRGBA32 = nullptr;
    return m_font;
}

void ImGuiLayer::UpdateDisplaySize()
{
    if (m_host && m_host->SdlGeneration() != m_generation) {
        // The old renderer took its textures with it.
        m_generation = m_host->SdlGeneration();
        m_renderer = m_host->SdlRenderer();
        m_font = nullptr;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
}

platform::Vec2 ImGuiLayer::ToScreen(float x, float y) const
{
    // Window points to output pixels (they differ on high-density displays).
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    return { ww > 0 ? x * static_cast<float>(ow) / static_cast<float>(ww) : x,
             wh > 0 ? y * static_cast<float>(oh) / static_cast<float>(wh) : y };
}

bool ImGuiLayer::Covers(float x, float y) const { return platform::ImmediateGui::Covers(ToScreen(x, y)); }

bool ImGuiLayer::PointerDown(float x, float y)
{
    const auto at = ToScreen(x, y);
    if (!platform::ImmediateGui::Covers(at))
        return false;
    m_holding = true;
    platform::ImmediateGui::QueuePointer(at, true);
    return true;
}

bool ImGuiLayer::PointerMove(float x, float y)
{
    if (m_holding)
        platform::ImmediateGui::QueuePointer(ToScreen(x, y), true);
    return m_holding;
}

bool ImGuiLayer::PointerUp(float x, float y)
{
    if (!m_holding)
        return false;
    m_holding = false;
    platform::ImmediateGui::QueuePointer(ToScreen(x, y), false);
    return true;
}

bool ImGuiLayer::Shown() const
{
    const ImDrawData* data = ImGui::GetCurrentContext() ? ImGui::GetDrawData() : nullptr;
    return data && data->Valid && data->TotalVtxCount > 0;
}

void ImGuiLayer::Draw()
{
    const ImDrawData* data = ImGui::GetCurrentContext() ? ImGui::GetDrawData() : nullptr;
    if (!data || !data->Valid || data->CmdListsCount == 0)
        return;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const auto& vertices = list->VtxBuffer;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback)
                continue; // the overlays add none
            const float x1 = std::max(cmd.ClipRect.x, 0.0f), y1 = std::max(cmd.ClipRect.y, 0.0f);
            const float x2 = std::min(cmd.ClipRect.z, data->DisplaySize.x);
            const float y2 = std::min(cmd.ClipRect.w, data->DisplaySize.y);
            if (x2 <= x1 || y2 <= y1)
                continue;
            const SDL_Rect clip { static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(std::ceil(x2 - x1)),
                                  static_cast<int>(std::ceil(y2 - y1)) };
            SDL_RenderSetClipRect(m_renderer, &clip);
            const ImDrawVert* first = vertices.Data + cmd.VtxOffset;
            SDL_Texture* texture = cmd.GetTexID() == FontId() ? FontTexture() : static_cast<SDL_Texture*>(cmd.GetTexID());
            SDL_RenderGeometryRaw(m_renderer, texture, &first->pos.x,
                                  sizeof(ImDrawVert), reinterpret_cast<const SDL_Color*>(&first->col),
                                  sizeof(ImDrawVert), &first->uv.x, sizeof(ImDrawVert),
                                  vertices.Size - static_cast<int>(cmd.VtxOffset), list->IdxBuffer.Data + cmd.IdxOffset,
                                  static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

} // namespace velquin::host
