// velquin: the desktop host. Parses the command line, fills the application facts, opens the
// window (or an offscreen one) and runs the frame loop: SDL events become engine input, the UI
// script (if any) runs before each frame, the shown tree is drawn after it.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/ButtonHandlers.h"
#include "foundation/Settings.h"
#include "foundation/Shared.h"
#include "host/DisplayConnection.h"
#include "host/FramePacing.h"
#include "host/HistoryExportCommand.h"
#include "host/HostMedia.h"
#include "host/HostOptions.h"
#include "host/ImGuiLayer.h"
#include "host/Renderer.h"
#include "host/RunAccount.h"
#include "host/SceneSignature.h"
#include "host/SessionBusGuard.h"
#include "host/TeeLog.h"
#include "host/UiScript.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/app/App.h"
#include "platform/app/DesktopAccessibility.h"
#include "platform/app/Display.h"
#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/app/SystemLanguage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Widgets.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SocketBlePlugin.h"
#include "platform/link/SocketSerialComponent.h"
#include "platform/link/bluez/BluezBlePlugin.h"
#include "platform/link/bluez/BluezSerialComponent.h"
#include "platform/net/CurlHttp.h"
#include "platform/sensors/SimulatedHeartRateTracker.h"
#include "platform/store/Preferences.h"
#include "platform/store/SqlitePreferences.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/ReportResender.h"
#include "reporting/StoredReports.h"
#include "screens/RegisterScreens.h"
#include "screens/ScreenKit.h"

namespace {

// SIGTERM and SIGINT ask the app to quit as closing the window does, so that what is being sent
// is stored first; a second one ends it at once.
volatile std::sig_atomic_t g_quitSignal = 0;

void OnQuitSignal(int) { g_quitSignal = 1; }

void InstallQuitSignals()
{
    for (int s : { SIGTERM, SIGINT }) {
        struct sigaction action { };
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(s, &action, nullptr);
    }
}

using namespace velquin;
namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitStartFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitScriptFailed = 3;

/// True while a text field has the keyboard focus.
bool EditsText(const platform::Engine& engine)
{
    const platform::GameObject* focused = engine.FocusedInput().Get();
    return focused && focused->GetComponent<platform::TextInput>();
}

fs::path DefaultDataFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "velquin";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/share/velquin";
    return fs::temp_directory_path() / "velquin";
}

void FillAppFacts(const host::HostOptions& o)
{
    auto& app = platform::App();
    app.platform = o.platform;
    app.editor = o.editor;
    app.debugBuild = o.debugBuild;
    app.systemLanguage = platform::HostSystemLanguageName(o.language);
    std::string accessibility;
    app.accessibility = platform::ResolveAccessibility(platform::ReadDesktopAccessibility(), o.fontScale, o.reduceMotion,
                                                       &accessibility);
    Shared::AlwaysTrace(accessibility);
    if (!o.deviceModel.empty())
        app.deviceModel = o.deviceModel;
    if (!o.serverRoot.empty())
        Shared::SetCorvaneServerRoot(o.serverRoot);
    if (!o.websiteUrl.empty())
        ButtonHandlers::SetWebsiteUrl(o.websiteUrl);
    if (!o.resourceBase.empty())
        Settings::SetRemoteResourceBase(o.resourceBase);
    app.dataFolder = o.dataDir.empty() ? DefaultDataFolder() : fs::path(o.dataDir);
    std::error_code ec;
    fs::create_directories(app.dataFolder, ec);
    // The preference store; the key of its protected area stays outside the data folder.
    platform::ProtectedAreaKey::Options key;
    key.useSecretService = o.configDir.empty();
    key.configFolder = o.configDir.empty() ? platform::ProtectedAreaKey::DefaultConfigFolder() : fs::path(o.configDir);
    key.keyName = fs::absolute(app.dataFolder, ec).string();
    platform::Preferences::SetCurrent(std::make_shared<platform::SqlitePreferences>(app.dataFolder, key));
    if (!o.resourcesDir.empty())
        app.resourceFolder = o.resourcesDir;
    else if (const char* packed = std::getenv("VELQUIN_PACKED_RESOURCES"); packed && *packed)
        app.resourceFolder = packed;
    else
        app.resourceFolder = VELQUIN_PACKED_RESOURCES;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count() ^
                     std::chrono::system_clock::now().time_since_epoch().count();
    platform::Random::Seed(static_cast<std::uint64_t>(now));
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The arrow keys held down tilt the phone toward their side.
struct Tilt {
    int x { 0 };
    int y { 0 };
    void Apply() const
    {
        if (x == 0 && y == 0)
            platform::Input::SetAcceleration({ 0, -1, 0 });
        else
            platform::Input::SetAcceleration({ 0.7f * static_cast<float>(x), y == 0 ? -0.7f : 0.7f * static_cast<float>(y), -0.3f });
    }
};

class Host {
public:
    int Run();

private:
    bool HandleEvents();
    /// True when this frame's picture may differ from the one presented last.
    bool PictureChanged(const platform::Engine& engine);
    /// Waits up to `seconds` for the next frame; input in a window and CurlHttp::Wake end the
    /// wait early, and with `endEarly` input on `fds` and an HTTP transfer that ended too.
    void WaitForNextFrame(double seconds, const std::vector<int>& fds, bool endEarly);
    void Touch(int id, platform::Vec2 at, platform::TouchPhase phase);
    void ToggleDebugOverlay();
    /// Lays the shown screen out again on the canvas of the window's new shape, when it changed.
    void FollowWindowShape();
    /// Draws the screen and its overlays, and saves the screenshots asked for of this picture.
    void DrawAndSaveShots(const platform::Engine& engine);

    host::Renderer m_renderer;
    std::shared_ptr<host::HostMedia> m_media;
    host::ImGuiLayer m_imgui; // after the renderer: its texture goes first
    bool m_debugOverlayAsked { false };
    std::vector<SDL_FingerID> m_overlayFingers;
    host::UiScript m_script;
    bool m_hasScript { false };
    bool m_paused { false };
    bool m_mouseDown { false };
    Tilt m_tilt;
    SDL_Sensor* m_accelerometer { nullptr };
    std::vector<std::string> m_pendingShots;
    std::vector<std::string> m_savedShots;
    std::uint64_t m_presentedSignature { 0 };
    bool m_treeChanged { true };   ///< the last frame changed the tree's picture (not only a clip's)
    bool m_mustDraw { true };      ///< the window lost its picture (shown again, resized, uncovered)
    bool m_drawWhole { true };     ///< the next drawing cannot keep any of the last picture
    bool m_overlaidLast { false }; ///< the overlay was drawn over the last picture
    std::uint64_t m_presentedLentChanges { 0 };
    bool m_headless { false };
    int m_displayConnection { -1 }; ///< input arrives on it; -1: not known (a display other than X11)
};

bool Host::PictureChanged(const platform::Engine& engine)
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer.SdlRenderer(), &w, &h);
    const std::uint64_t signature = host::SceneSignature(engine, w, h);
    // A playing clip, the overlays and screenshots draw every frame; the tree's fingerprint
    // decides for the rest.
    // A clip's picture changes when the player has a new frame, not at every frame of the host.
    const std::uint64_t lent = m_renderer.LentChanges();
    m_treeChanged = m_mustDraw || signature != m_presentedSignature || !m_pendingShots.empty();
    const bool changed = m_treeChanged || lent != m_presentedLentChanges || m_imgui.Shown();
    m_presentedLentChanges = lent;
    // What the tree does not show changes the picture too: drawn whole, and once more after it.
    const bool overlaid = m_imgui.Shown();
    m_drawWhole = m_mustDraw || overlaid || m_overlaidLast;
    m_overlaidLast = overlaid;
    m_presentedSignature = signature;
    m_mustDraw = false;
    return changed;
}

void Host::WaitForNextFrame(double seconds, const std::vector<int>& fds, bool endEarly)
{
    if (seconds <= 0)
        return;
    // HTTP transfers move on while the host sleeps, so an answer that arrives is complete when
    // the next frame starts.
    auto& http = platform::CurlHttp::Instance();
    if (m_headless) {
        if (endEarly)
            http.Sleep(seconds, fds);
        else
            http.Sleep(seconds);
        return;
    }
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return;
    // One wait for the sockets and the display; without the display's connection, SDL's wait
    // (a still screen does not sleep longer than a frame there).
    if (m_displayConnection >= 0 && endEarly) {
        std::vector<int> all = fds;
        all.push_back(m_displayConnection);
        http.Sleep(seconds, all);
        return;
    }
    if (m_displayConnection >= 0) {
        http.Sleep(seconds, m_displayConnection);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (http.Pending() > 0) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return;
        const double left = std::chrono::duration<double>(until - Clock::now()).count();
        if (left <= 0)
            return;
        // Short slices, so that input still ends the wait at once.
        http.Sleep(std::min(left, 0.002), fds);
    }
    const double left = std::chrono::duration<double>(until - Clock::now()).count();
    if (left <= 0)
        return;
    // Leaves the event queued for HandleEvents.
    SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(left * 1000)));
}

void Host::Touch(int id, platform::Vec2 at, platform::TouchPhase phase)
{
    platform::Touch touch;
    touch.id = id;
    touch.position = at;
    touch.phase = phase;
    platform::Engine::Get().QueueTouch(touch);
}

void Host::DrawAndSaveShots(const platform::Engine& engine)
{
    m_renderer.Draw(engine, m_drawWhole);
    m_imgui.Draw();
    for (const auto& shot : m_pendingShots) {
        if (m_renderer.SavePng(shot))
            m_savedShots.push_back(shot);
        else
            std::cerr << "velquin: " << m_renderer.Error() << "\n";
    }
    m_pendingShots.clear();
}

void Host::FollowWindowShape()
{
    // A headless window is the canvas and never changes shape.
    if (m_headless)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m_renderer.Window(), &w, &h);
    const platform::Vec2 before = platform::Display::Canvas();
    platform::Display::SetScreenSize(w, h);
    const platform::Vec2 canvas = platform::Display::Canvas();
    if (canvas.x == before.x && canvas.y == before.y)
        return;
    m_renderer.SetCanvas(static_cast<int>(canvas.x), static_cast<int>(canvas.y));
    kit::FollowCanvas();
    Shared::AlwaysTrace("Window: the canvas follows its new shape, " + std::to_string(static_cast<int>(canvas.x)) + "x" +
                        std::to_string(static_cast<int>(canvas.y)));
}

void Host::ToggleDebugOverlay()
{
    // The simulator rides with the link's persistent handler; a screen opened first without one
    // (--start-screen KelvoGame) gets it here, and the pairing screen's copy later removes itself.
    if (!ParentAppMessageHandler::instance)
        ParentAppMessageHandler::CreateLinkObject();
    if (auto* handler = ParentAppMessageHandler::instance.Get())
        handler->ToggleDebugMode();
}

bool Host::HandleEvents()
{
    auto& engine = platform::Engine::Get();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                m_mustDraw = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                FollowWindowShape();
            if ((e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) && !m_paused) {
                m_paused = true;
                engine.NotifyPause(true);
            } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                       m_paused) {
                m_paused = false;
                engine.NotifyPause(false);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                const auto at = m_renderer.WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                // The overlay takes a press on its widgets first.
                if (m_imgui.PointerDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
                    break;
                m_mouseDown = true;
                Touch(0, at, platform::TouchPhase::Began);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_imgui.PointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)))
                break;
            if (m_mouseDown)
                Touch(0, m_renderer.WindowToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                      platform::TouchPhase::Moved);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT &&
                m_imgui.PointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
                break;
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                Touch(0, m_renderer.WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                      platform::TouchPhase::Ended);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Notches away from the user show what is above, as on a web page.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            if (e.wheel.preciseY != 0 && !m_imgui.Covers(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)))
                engine.QueueWheel(m_renderer.WindowToCanvas(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)),
                                  flip * e.wheel.preciseY);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const auto phase = e.type == SDL_FINGERDOWN ? platform::TouchPhase::Began
                               : e.type == SDL_FINGERUP ? platform::TouchPhase::Ended
                                                        : platform::TouchPhase::Moved;
            const auto at = m_renderer.NormalizedToCanvas(e.tfinger.x, e.tfinger.y);
            // SDL also sends a touch as the mouse, which reaches the overlay: a finger that lands
            // on an overlay widget is the overlay's until it lifts.
            const auto owned = std::find(m_overlayFingers.begin(), m_overlayFingers.end(), e.tfinger.fingerId);
            if (owned != m_overlayFingers.end()) {
                if (e.type == SDL_FINGERUP)
                    m_overlayFingers.erase(owned);
                break;
            }
            int ww = 0, wh = 0;
            SDL_GetWindowSize(m_renderer.Window(), &ww, &wh);
            if (e.type == SDL_FINGERDOWN &&
                m_imgui.Covers(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh))) {
                m_overlayFingers.push_back(e.tfinger.fingerId);
                break;
            }
            // Finger ids after the mouse's 0.
            Touch(1 + static_cast<int>(e.tfinger.fingerId & 0xFFFF), at, phase);
            break;
        }
        case SDL_SENSORUPDATE:
            // SDL gives m/s^2 with +y up at rest; the app reads g with -1 along y held upright.
            if (m_accelerometer && e.sensor.which == SDL_SensorGetInstanceID(m_accelerometer))
                platform::Input::SetAcceleration({ -e.sensor.data[0] / SDL_STANDARD_GRAVITY,
                                                   -e.sensor.data[1] / SDL_STANDARD_GRAVITY,
                                                   -e.sensor.data[2] / SDL_STANDARD_GRAVITY });
            break;
        case SDL_TEXTINPUT:
            engine.QueueText(e.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const auto key = e.key.keysym.sym;
            if (down && key == SDLK_F12 && !e.key.repeat)
                ToggleDebugOverlay(); // the developer's control for the glass-event simulator
            else if (down && key == SDLK_BACKSPACE)
                engine.QueueKey(platform::Engine::Key::Backspace);
            else if (down && (key == SDLK_RETURN || key == SDLK_KP_ENTER))
                engine.QueueKey(platform::Engine::Key::Enter);
            else if (down && (key == SDLK_ESCAPE || key == SDLK_AC_BACK))
                engine.QueueKey(platform::Engine::Key::Back);
            else if (down && key == SDLK_TAB)
                engine.QueueKey((e.key.keysym.mod & KMOD_SHIFT) ? platform::Key::BackTab : platform::Key::Tab);
            else if (down && (key == SDLK_HOME || key == SDLK_END))
                engine.QueueKey(key == SDLK_HOME ? platform::Key::Home : platform::Key::End);
            else if (down && (key == SDLK_PAGEUP || key == SDLK_PAGEDOWN))
                engine.QueueKey(key == SDLK_PAGEUP ? platform::Key::PageUp : platform::Key::PageDown);
            else if (down && !EditsText(engine) && engine.Scrolls() && (key == SDLK_UP || key == SDLK_DOWN))
                engine.QueueKey(key == SDLK_UP ? platform::Key::Up : platform::Key::Down); // they scroll
            else if (down && EditsText(engine) && (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN))
                // In a text field the arrows move the caret; on a screen that scrolls Up and Down
                // scroll it; elsewhere they tilt the phone.
                engine.QueueKey(key == SDLK_LEFT    ? platform::Key::Left
                                : key == SDLK_RIGHT ? platform::Key::Right
                                : key == SDLK_UP    ? platform::Key::Up
                                                    : platform::Key::Down);
            else if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN) {
                const int sign = down ? 1 : 0;
                if (key == SDLK_LEFT)
                    m_tilt.x = -sign;
                if (key == SDLK_RIGHT)
                    m_tilt.x = sign;
                if (key == SDLK_UP)
                    m_tilt.y = sign;
                if (key == SDLK_DOWN)
                    m_tilt.y = -sign;
                m_tilt.Apply();
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

int Host::Run()
{
    const auto& o = host::Options();
    InstallQuitSignals(); // before the log, which then keeps these handlers
    auto log = std::make_unique<host::TeeLog>(o.logFile);
    host::TeeLog* tee = log.get();
    platform::SetLog(std::move(log));
    host::GuardSessionBus(); // before SDL and GIO connect to it
    FillAppFacts(o);
    // The iOS profile's Bluetooth LE peripheral: a GATT simulation on --ble-listen, or BlueZ.
    if (o.platform == platform::PlatformProfile::Ios && o.bluez) {
        auto plugin = std::make_shared<platform::BluezBlePlugin>();
        platform::BlePlugin::SetCurrent(plugin);
        plugin->Start(); // the pairing screen can say from the start what stands in the way
    } else if (o.platform == platform::PlatformProfile::Ios)
        platform::BlePlugin::SetCurrent(std::make_shared<platform::SocketBlePlugin>(
            o.bleListen.empty() ? platform::SocketBlePlugin::kDefaultListen : o.bleListen));
    // The Android profile's classic serial link: a socket listener on --serial-listen.
    if (!o.serialListen.empty())
        platform::GetLinkSettings().serialListen = o.serialListen;
    if (o.platform == platform::PlatformProfile::Android && o.bluez)
        platform::BluezSerialComponent::Install()->StartFun();
    else if (o.platform == platform::PlatformProfile::Android)
        platform::SocketSerialComponent::Install();
    // The Android profile's heart-rate tracker library, simulated.
    if (o.platform == platform::PlatformProfile::Android)
        platform::SimulatedHeartRateTracker::Install(o.heartRate >= 0 ? std::optional<double>(o.heartRate) : std::nullopt);

    if (!o.uiScript.empty()) {
        if (auto error = m_script.LoadFile(o.uiScript)) {
            std::cerr << "velquin: ui-script " << *error << "\n";
            return kExitUsage;
        }
        m_hasScript = true;
        host::UiScript::Hooks hooks;
        hooks.findLog = [tee](std::string_view text, std::size_t& cursor) { return tee->FindFrom(text, cursor); };
        hooks.screenshot = [this](const std::string& file) { m_pendingShots.push_back(file); };
        hooks.shownVideo = [this] {
            const host::VideoPlayer* player = m_media ? m_media->Player() : nullptr;
            return player && player->PictureShown() ? player->ClipName() : std::string {};
        };
        hooks.resizeWindow = [this](int width, int height) -> std::optional<std::string> {
            if (m_headless)
                return "headless: the window is the canvas and keeps its --size";
            SDL_SetWindowSize(m_renderer.Window(), width, height);
            return std::nullopt;
        };
        m_script.SetHooks(std::move(hooks));
    }
    RegisterScreens();
    if (!platform::Engine::HasScreen(o.startScreen)) {
        std::cerr << "velquin: no screen named '" << o.startScreen << "'\n";
        return kExitUsage;
    }
    // Two apps on one data folder would send each stored report twice.
    if (!StoredReports::OwnFolder()) {
        std::cerr << "velquin: another velquin is running on the data folder " << platform::App().dataFolder.string()
                  << "; this one exits.\n";
        return kExitStartFailed;
    }

    host::Renderer::Config config;
    config.outputWidth = o.width;
    config.outputHeight = o.height;
    // A phone taller than 16:9 gets a canvas of its own aspect, which the screens fill.
    platform::Display::SetScreenSize(o.width, o.height);
    config.canvasWidth = static_cast<int>(platform::Display::Canvas().x);
    config.canvasHeight = static_cast<int>(platform::Display::Canvas().y);
    config.headless = o.headless;
    m_headless = o.headless;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    // The display may sleep as a phone's does, until a screen asks it not to.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!m_renderer.Open(config)) {
        std::cerr << "velquin: " << m_renderer.Error() << "\n";
        return kExitStartFailed;
    }
    m_displayConnection = host::DisplayConnection(m_renderer.Window());
    if (!m_imgui.Open(m_renderer.Window(), m_renderer)) {
        std::cerr << "velquin: the overlays' font texture: " << SDL_GetError() << "\n";
        return kExitStartFailed;
    }
    const platform::Subscription displayApplier = platform::Display::SetApplier([](platform::SleepTimeout timeout) {
        if (timeout == platform::SleepTimeout::NeverSleep)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    });
    SDL_StartTextInput();
    host::HostMedia::Config media;
    media.videoFolder = platform::App().resourceFolder / "Video";
    media.audio = !o.headless;
    media.muted = o.mute;
    m_media = std::make_shared<host::HostMedia>(m_renderer, media);
    platform::Media::SetCurrent(m_media);
    // The machine's accelerometer tilts the gems when it has one; the arrow keys otherwise.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors() && !m_accelerometer; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
                m_accelerometer = SDL_SensorOpen(i);

    platform::Engine::Reset();
    auto& engine = platform::Engine::Get();
    engine.LoadScreen(o.startScreen);
    // Reports stored by an earlier run go out now, not only once a new report is made.
    ReportResender::ResendAtStartUp();

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // A still screen sleeps until it is due. Not while a UI script runs, whose waits run on
    // frames, nor on a display whose input the host cannot wait for beside its sockets.
    const bool canSleep = m_headless || m_displayConnection >= 0;
    bool scriptRunning = m_hasScript;
    bool firstPresented = false;
    int status = kExitOk;
    // The first frame opens the start screen and lasts no time.
    double dt = 0;
    for (;;) {
        if (!HandleEvents() || g_quitSignal)
            break;
        if (m_hasScript) {
            const auto s = m_script.Advance(engine);
            if (s == host::UiScript::Status::Failed) {
                std::cerr << "velquin: " << m_script.Failure() << "\n";
                status = kExitScriptFailed;
                break;
            }
            if (s == host::UiScript::Status::Quit)
                break;
            scriptRunning = s == host::UiScript::Status::Running;
        }
        m_imgui.UpdateDisplaySize();
        engine.Frame(dt);
        platform::GetLog().Flush();
        if (o.debugOverlay && !m_debugOverlayAsked) {
            m_debugOverlayAsked = true;
            ToggleDebugOverlay();
        }
        // A frame whose picture did not change is neither drawn nor presented. Frames of a fixed
        // length draw every frame as before: scripts that wait for a peer on the wall clock rely
        // on the pace that drawing gives them.
        const bool changed = PictureChanged(engine);
        if (o.fixedDt > 0 || changed) {
            DrawAndSaveShots(engine);
            m_renderer.Present();
        }
        if (!firstPresented) {
            firstPresented = true;
            if (o.measureStartup)
                std::cout << "measure: first-frame-presented" << std::endl;
        }

        if (o.seconds >= 0 && engine.Time() >= o.seconds - 1e-9)
            break;
        if (o.fixedDt > 0) {
            dt = o.fixedDt;
        } else {
            auto now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - last).count();
            platform::FrameNeed need;
            double period = host::kFramePeriod;
            if (canSleep && !scriptRunning) {
                need = engine.NextFrameNeed();
                period = host::NextFramePeriod(need, engine.Time(), m_treeChanged, m_imgui.Shown());
            }
            // Never sooner than the full rate (HTTP answers and sockets wait for it as before);
            // past it, what the engine watches ends a longer sleep.
            if (elapsed < host::kFramePeriod)
                WaitForNextFrame(host::kFramePeriod - elapsed, {}, false);
            const double slept = std::chrono::duration<double>(Clock::now() - last).count();
            if (slept < period)
                WaitForNextFrame(period - slept, need.fds, true);
            now = Clock::now();
            // A long stall (a debugger, a suspended machine) counts as a short frame.
            dt = std::min(std::chrono::duration<double>(now - last).count(), period + 0.1);
            last = now;
        }
    }

    // Screenshots asked for just before the script ended, and the one at exit, of the last
    // frame: drawn again, since the back buffer after a present is undefined.
    if (!o.screenshot.empty())
        m_pendingShots.push_back(o.screenshot);
    if (!m_pendingShots.empty())
        DrawAndSaveShots(engine);
    if (o.measureStartup)
        std::cout << "measure: rss-kb=" << ResidentKilobytes() << std::endl;
    engine.NotifyQuit();
    // After the quit stored the reports still in flight, so that the count includes them.
    BackgroundWriter::Drain();
    if (m_hasScript)
        std::cout << host::RunAccount(m_savedShots) << std::flush;
    platform::Engine::Reset();
    // The media services draw with the renderer: they go before it.
    platform::Media::SetCurrent(nullptr);
    m_media.reset();
    if (m_accelerometer)
        SDL_SensorClose(m_accelerometer);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::cout << velquin::host::Usage();
            return kExitOk;
        }
    if (auto error = velquin::host::ParseCommandLine(argc, argv)) {
        std::cerr << "velquin: " << *error << "\n"
                  << "(--help lists every option)\n";
        return kExitUsage;
    }
    if (const auto& o = velquin::host::Options(); !o.exportHistory.empty())
        return velquin::host::ExportHistoryCommand(o.dataDir.empty() ? DefaultDataFolder() : fs::path(o.dataDir),
                                                   o.exportHistory);
    Host host;
    return host.Run();
}
