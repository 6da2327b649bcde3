#include "host/VideoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "foundation/Shared.h"
#include "host/Renderer.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"
#include "screens/ScreenKit.h"
#include "screens/Theme.h"

namespace velquin::host {

using platform::GameObject;
using platform::Vec2;

namespace {
constexpr float kMargin = 48;
constexpr float kButton = 160; ///< play/pause and close: a fingertip with room to spare
constexpr float kSeekHeight = 140;
constexpr float kTimeHeight = 60;
constexpr float kGap = 40;
/// mpv opens a local clip in well under a second; one that takes this long will not play. Wall
/// time: mpv's clock, not the app's, which may run faster (--fixed-dt).
constexpr std::chrono::seconds kOpenTimeout { 10 };
// Seconds between the frames a clip asks for while nothing else runs frames: playing, for its
// events (the end); loading, for its time-out.
constexpr double kPlayingPoll = 0.1;
constexpr double kLoadingPoll = 0.05;
int s_nextSprite = 0;

// "m:ss", whole seconds rounded down.
std::string Clock(double seconds)
{
    const int s = std::max(0, static_cast<int>(std::floor(seconds + 1e-6)));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

platform::Button& RoundButton(GameObject& parent, const char* name, Vec2 at, const char* icon, platform::Image*& image)
{
    GameObject& object = kit::AddPanel(parent, { .name = name, .at = at, .size = { kButton, kButton }, .colour = Theme::Primary, .radius = kButton / 2 });
    auto& button = object.AddComponent<platform::Button>();
    image = &kit::AddImage(object, { .name = "Icon", .sprite = icon, .size = { 72, 72 }, .touches = kit::Touches::PassThrough });
    return button;
}
} // namespace

VideoPlayer::VideoPlayer(Renderer& renderer, Clip clip)
    : m_renderer(renderer), m_clip(std::move(clip)), m_sprite("#video" + std::to_string(++s_nextSprite))
{
}

VideoPlayer::~VideoPlayer()
{
    m_video.reset();
    m_renderer.WithdrawSprite(m_sprite);
    if (m_texture && m_textureGeneration == m_renderer.SdlGeneration())
        SDL_DestroyTexture(m_texture);
}

void VideoPlayer::Awake()
{
    m_openedAt = std::chrono::steady_clock::now();
    Build();
    m_video = std::make_unique<MpvVideo>(m_clip.file, m_clip.play);
    // The decoder wakes the host for each new picture (MpvVideo), so a playing clip needs no
    // frames of its own between them; its events are read then or at the latest kPlayingPoll
    // later, and a loading clip is asked for its time-out now and then.
    m_frameNeed = platform::Engine::Get().AddFrameNeed([this](platform::FrameNeed& need) {
        if (m_closed || !m_video)
            return;
        const double now = platform::Engine::Get().Time();
        if (m_video->CurrentState() == MpvVideo::State::Playing)
            need.PacedAt(now + kPlayingPoll);
        else
            need.At(now + kLoadingPoll);
    });
}

void VideoPlayer::Build()
{
    const float w = m_clip.canvas.x, h = m_clip.canvas.y;
    GameObject& root = Object();
    root.GetLayout().size = m_clip.canvas;
    GameObject& screen = kit::AddPanel(root, { .name = "VideoScreen", .size = m_clip.canvas, .colour = m_clip.background });
    m_screen = &screen;

    platform::Image* closeIcon = nullptr;
    kit::Bind(RoundButton(screen, "VideoClose", { w / 2 - kMargin - kButton / 2, h / 2 - kMargin - kButton / 2 },
                          "video/close", closeIcon),
              { kit::Call("VideoClose", *this, &VideoPlayer::Close) });
    kit::Name(*screen.FindChild("VideoClose"), "video_close_name", "Close the video");

    const float row = -h / 2 + kMargin + kButton / 2;
    kit::Bind(RoundButton(screen, "VideoPlayPause", { -w / 2 + kMargin + kButton / 2, row }, "video/pause", m_playPauseIcon),
              { kit::Call("VideoPlayPause", *this, [](VideoPlayer& self) {
                  if (!self.m_video)
                      return;
                  const bool pause = !self.m_video->Paused();
                  self.m_video->SetPaused(pause);
                  Shared::AlwaysTrace(std::string("Video: ") + (pause ? "paused " : "resumed ") + self.m_clip.name);
                  self.UpdateControls();
              }) });
    kit::Bind(RoundButton(screen, "VideoMute", { -w / 2 + kMargin + kButton + kGap + kButton / 2, row },
                          m_clip.play.muted ? "video/muted" : "video/sound", m_muteIcon),
              { kit::Call("VideoMute", *this, [](VideoPlayer& self) {
                  if (!self.m_video)
                      return;
                  const bool mute = !self.m_video->Muted();
                  self.m_video->SetMuted(mute);
                  Shared::AlwaysTrace(std::string("Video: ") + (mute ? "muted " : "sound on ") + self.m_clip.name);
                  self.UpdateControls();
              }) });
    kit::Name(*screen.FindChild("VideoPlayPause"), "video_pause_name", "Pause");
    kit::Name(*screen.FindChild("VideoMute"), "video_mute_name", "Mute");
    const float seekLeft = -w / 2 + kMargin + 2 * (kButton + kGap), seekRight = w / 2 - kMargin;
    GameObject& seek = kit::Place(screen, { "VideoSeek", { (seekLeft + seekRight) / 2, row }, { seekRight - seekLeft, kSeekHeight } });
    m_seek = &seek.AddComponent<platform::Slider>();
    m_seek->maxValue = 0;
    m_seek->onValueChanged = [this](float to) {
        if (m_video)
            m_video->Seek(to);
        UpdateControls();
    };
    const float timeY = row + kSeekHeight / 2 + kTimeHeight / 2;
    m_time = &kit::AddLabel(screen, { .name = "VideoTime", .text = Clock(0) + " / " + Clock(0), .at = { (seekLeft + seekRight) / 2, timeY }, .size = { seekRight - seekLeft - 24, kTimeHeight }, .fontSize = Theme::CaptionSize + 4, .align = platform::TextAlign::Right });
    // The seek bar is read with the time it shows.
    kit::NameBy(seek, m_time->Object());

    // The picture goes between the close button and the time.
    const float top = h / 2 - kMargin - kButton - kGap, bottom = timeY + kTimeHeight / 2 + kGap;
    m_area = { { 0, (top + bottom) / 2 }, { w, std::max(1.0f, top - bottom) } };
    m_picture = &kit::AddImage(screen, { .name = "VideoPicture", .sprite = m_sprite, .at = m_area.centre, .aspect = kit::Aspect::Stretch })
                     .Object();
    // Shown with its first picture.
    m_picture->SetActive(false);
    screen.SetActive(false);
}

void VideoPlayer::Show()
{
    m_shown = true;
    m_screen->SetActive(true);
    auto& engine = platform::Engine::Get();
    m_backOwner = engine.BackOwner();
    m_backAction = engine.BackAction();
    engine.SetBackAction(Object(), [this] { Close(); });
    Shared::AlwaysTrace("Video: playing " + m_clip.name + (m_clip.play.muted ? " (muted)" : ""));
}

void VideoPlayer::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Sound and decoding stop now; the objects go at the end of the frame.
    m_video.reset();
    m_frameNeed.Remove();
    auto& engine = platform::Engine::Get();
    if (GameObject* owner = m_backOwner.Get(); owner && engine.BackOwner().Get() == &Object())
        engine.SetBackAction(*owner, m_backAction);
    engine.Destroy(Object());
    if (m_shown)
        Shared::AlwaysTrace("Video: closed " + m_clip.name);
}

void VideoPlayer::OnApplicationPause(bool paused)
{
    if (paused && m_video && !m_video->Paused()) {
        m_video->SetPaused(true);
        Shared::AlwaysTrace("Video: paused " + m_clip.name);
        UpdateControls();
    }
}

MpvVideo::FrameCounts VideoPlayer::Counts() const { return m_video ? m_video->Counts() : MpvVideo::FrameCounts {}; }

void VideoPlayer::Update()
{
    if (m_closed || !m_video)
        return;
    m_video->Poll();
    switch (m_video->CurrentState()) {
    case MpvVideo::State::Failed:
        Shared::Warn("cannot play the video '" + m_clip.name + "': " + m_video->Failure());
        Close();
        return;
    case MpvVideo::State::Ended:
        Shared::AlwaysTrace("Video: ended " + m_clip.name);
        Close();
        return;
    case MpvVideo::State::Loading:
        if (std::chrono::steady_clock::now() - m_openedAt > kOpenTimeout) {
            Shared::Warn("cannot play the video '" + m_clip.name + "': it did not open");
            Close();
        }
        return;
    case MpvVideo::State::Playing:
        if (!m_shown)
            Show();
        break;
    }
    DrawPicture();
    UpdateControls();
}

void VideoPlayer::DrawPicture()
{
    const int vw = m_video->Width(), vh = m_video->Height();
    if (vw <= 0 || vh <= 0)
        return;
    const float fit = std::min(m_area.size.x / static_cast<float>(vw), m_area.size.y / static_cast<float>(vh));
    const Vec2 size { static_cast<float>(vw) * fit, static_cast<float>(vh) * fit };
    m_picture->GetLayout().size = size;
    // Drawn at the size it is shown at in the window, so the renderer only copies it.
    const float scale = m_renderer.Scale();
    const int tw = std::clamp(static_cast<int>(std::lround(size.x * scale)), 1, 4096);
    const int th = std::clamp(static_cast<int>(std::lround(size.y * scale)), 1, 4096);
    bool redraw = false;
    if (m_texture && m_textureGeneration != m_renderer.SdlGeneration())
        m_texture = nullptr; // its renderer is gone, and the texture with it
    if (!m_texture || tw != m_textureWidth || th != m_textureHeight) {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer.SdlRenderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, tw, th);
        m_textureGeneration = m_renderer.SdlGeneration();
        m_textureWidth = tw;
        m_textureHeight = th;
        if (!m_texture) {
            m_renderer.WithdrawSprite(m_sprite);
            return;
        }
        m_renderer.LendSprite(m_sprite, m_texture, tw, th);
        redraw = true;
    }
    if (!m_video->FrameDue() && !redraw)
        return;
    // mpv draws straight into the texture's own pixels (the canvas's texture is plain memory),
    // not into a buffer copied into it afterwards.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitch) != 0)
        return;
    m_video->Render(pixels, tw, th, static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(m_texture);
    m_renderer.LentSpriteChanged(m_sprite);
    m_picture->SetActive(true);
    m_pictureShown = true;
}

void VideoPlayer::UpdateControls()
{
    if (!m_video)
        return;
    const double duration = std::max(0.0, m_video->Duration());
    const double position = std::clamp(m_video->Position(), 0.0, duration);
    m_seek->maxValue = static_cast<float>(duration);
    m_seek->value = static_cast<float>(position);
    const std::string time = Clock(position) + " / " + Clock(duration);
    if (m_time->text != time)
        m_time->SetText(time);
    m_playPauseIcon->sprite = m_video->Paused() ? "video/play" : "video/pause";
    m_muteIcon->sprite = m_video->Muted() ? "video/muted" : "video/sound";
    // The button says what it does now, as its icon shows.
    if (auto* name = m_playPauseIcon->Object().Parent()->GetComponent<platform::AccessibleName>())
        name->text = m_video->Paused() ? LocalizationManager::Localized("video_play_name", "Play")
                                       : LocalizationManager::Localized("video_pause_name", "Pause");
    if (auto* name = m_muteIcon->Object().Parent()->GetComponent<platform::AccessibleName>())
        name->text = m_video->Muted() ? LocalizationManager::Localized("video_sound_name", "Sound on")
                                      : LocalizationManager::Localized("video_mute_name", "Mute");
}

} // namespace velquin::host
