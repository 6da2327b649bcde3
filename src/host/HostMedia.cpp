/*
 * Carries out vibration, links and videos with what the desktop offers, and falls back or warns
 * when something is lacking. A pulse goes to the haptic device if one can rumble, else to a ring
 * drawn by the engine. A link or video that cannot be opened ends in a warning. A video becomes an
 * engine object holding a player, and later calls reach that player through a reference that is
 * checked each time.
 */
#include "host/HostMedia.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "foundation/Shared.h"
#include "localization/LocalizationManager.h"
#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"
#include "screens/Theme.h"

namespace velquin::host {

namespace fs = std::filesystem;

namespace {
constexpr const char* kCueName = "VibrationCue";
constexpr float kCueWidth = 28;
constexpr double kCueSeconds = 0.35;
constexpr Uint32 kPulseMs = 150;

// SDL hands the address to xdg-open and does not wait for it, so a desktop without one would
// fail silently: look for it first.
bool DesktopOpenerFound()
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path folder(std::string(rest.substr(0, colon)));
        // For "/usr/bin:/bin" the colon is at 8, so 9 characters go and "/bin" is left; with no
        // further colon the whole rest goes, which ends the loop. Empty entries are skipped.
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        if (!folder.empty() && ::access((folder / "xdg-open").c_str(), X_OK) == 0)
            return true;
    }
    return false;
}
} // namespace

HostMedia::HostMedia(Renderer& renderer, Config config) : m_renderer(renderer), m_config(std::move(config)) { }

HostMedia::~HostMedia()
{
    if (m_haptic)
        SDL_HapticClose(m_haptic);
}

void HostMedia::Vibrate()
{
    // The device is looked for once, at the first pulse; if that fails, every later pulse flashes,
    // even when a device is plugged in afterwards.
    if (!m_hapticTried) {
        m_hapticTried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            m_haptic = SDL_HapticOpen(0);
            // A device that opens but cannot rumble is closed again, so a non-null m_haptic is one
            // that was made ready to rumble.
            if (m_haptic && SDL_HapticRumbleInit(m_haptic) != 0) {
                SDL_HapticClose(m_haptic);
                m_haptic = nullptr;
            }
        }
    }
    if (m_haptic && SDL_HapticRumblePlay(m_haptic, 0.75f, kPulseMs) == 0)
        return;
    FlashEdge();
}

// A ring along the canvas edge that fades out; it neither catches touches nor hides anything.
void HostMedia::FlashEdge()
{
    auto& engine = platform::Engine::Get();
    // The ring is found again by name and reused, so repeated pulses do not pile up objects.
    platform::GameObject* cue = engine.FindAny(kCueName);
    if (!cue) {
        cue = &engine.CreateObject(kCueName);
        auto& ring = cue->AddComponent<platform::Panel>(platform::Color { 0, 0, 0, 0 });
        ring.border = Theme::Accent;
        ring.borderWidth = kCueWidth;
        ring.blocksTouches = false;
    }
    cue->GetLayout().size = platform::Display::Canvas(); // the window may have changed shape
    cue->SetActive(true);
    // An earlier pulse may have left the ring faded, so each one starts again from full opacity.
    cue->SetOpacity(1);
    engine.FadeOut(*cue, kCueSeconds);
}

void HostMedia::OpenURL(const std::string& url)
{
    if (!DesktopOpenerFound())
        Shared::Warn("cannot open " + url + " in the browser: no xdg-open on the PATH");
    else if (SDL_OpenURL(url.c_str()) != 0)
        Shared::Warn("cannot open " + url + " in the browser: " + SDL_GetError());
}

// A player that has closed counts as none, even while its reference still resolves.
VideoPlayer* HostMedia::Player() const
{
    VideoPlayer* player = m_player.Get();
    return player && !player->Closed() ? player : nullptr;
}

void HostMedia::PlayFullScreenMovie(const std::string& path, platform::Color background)
{
    // Names come from the app's handlers; still, none may leave the video folder.
    const fs::path relative(path);
    // Any ".." part is refused, so "a/../b.mp4" fails although it would stay inside the folder.
    bool safe = !path.empty() && !relative.is_absolute();
    for (const auto& part : relative)
        if (part == "..")
            safe = false;
    std::error_code ec;
    const fs::path file = m_config.videoFolder / relative;
    if (!safe || !fs::is_regular_file(file, ec)) {
        Shared::Warn("no video '" + path + "' under " + m_config.videoFolder.string());
        return;
    }
    // The old player is closed only once the new file is known to exist, so a missing video leaves
    // the current one playing.
    if (VideoPlayer* old = Player())
        old->Close();
    VideoPlayer::Clip clip;
    clip.file = file;
    clip.name = path;
    clip.background = background;
    clip.play.audio = m_config.audio;
    clip.play.muted = m_config.muted;
    clip.play.subtitles = CaptionsFor(file, std::string(platform::SystemLanguageName(LocalizationManager::GetActiveLanguage())));
    if (!clip.play.subtitles.empty())
        Shared::AlwaysTrace("Video: captions " + clip.play.subtitles.filename().string());
    clip.canvas = platform::Display::Canvas();
    auto& root = platform::Engine::Get().CreateObject("VideoPlayer");
    m_player = root.AddComponent<VideoPlayer>(m_renderer, std::move(clip)).GetRef<VideoPlayer>();
}

fs::path HostMedia::CaptionsFor(const fs::path& clip, const std::string& language)
{
    std::error_code ec;
    for (const std::string& name : { language, std::string("English") }) {
        fs::path captions = clip;
        // Only the last extension is replaced: "intro.mp4" in German looks for "intro.German.srt",
        // then "intro.English.srt".
        captions.replace_extension("." + name + ".srt");
        if (!name.empty() && fs::is_regular_file(captions, ec))
            return captions;
    }
    return {};
}

} // namespace velquin::host
