// Fuzzes the dispatcher: arbitrary bytes become lines (split at "\n", one character per byte as
// the Bluetooth LE link turns values into text) and go through Messaging::HandleBluetoothMessage
// on the game screen, with a glass connected or not, on the classic link or on Bluetooth LE.
// The first byte chooses the link state; the lines' effects (counters, mailbox, versions, lines
// sent back) carry over from input to input, as they do in a long session. A frame follows every
// few inputs, so that the game screen reads the mailbox and the reports the lines start run to their
// end (offline: every request fails at once, and failed reports land in a scratch folder).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "link/VersionManager.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/link/BlePlugin.h"
#include "platform/link/SerialComponent.h"
#include "platform/net/Http.h"
#include "screens/RegisterScreens.h"
#include "support/OfflineHttp.h"

namespace {

using namespace velquin;

// Keeps the last trace only, so that memory stays flat over millions of inputs.
class LastTraceLog final : public platform::Log {
public:
    void Write(std::string_view text) override { m_last.assign(text); }

private:
    std::string m_last;
};

// A classic component whose glass is connected when the input says so.
class ScriptedSerial final : public platform::InertSerialComponent {
public:
    bool connected { false };
    std::string SendMessage(const std::string& line) override { return line.substr(0, 8); }
    bool IsConnected() override { return connected; }
};

std::shared_ptr<ScriptedSerial> s_serial;
std::shared_ptr<testing::OfflineHttp> s_http;
std::filesystem::path s_scratch;

void ShowGameScreen()
{
    platform::Engine::Get().LoadScreen(Utils::KvGameScene);
    platform::Engine::Get().Frame(0);
}

void SetUpOnce()
{
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    platform::SetLog(std::make_unique<LastTraceLog>());
    platform::App().localTicks = [] { return 638700000000000000LL; };
    // In memory where the machine offers it: stored reports are written durably.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    pattern += "/velquin-fuzz-XXXXXX";
    std::vector<char> scratch(pattern.begin(), pattern.end());
    scratch.push_back('\0');
    if (::mkdtemp(scratch.data())) {
        s_scratch = scratch.data();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(s_scratch, ec);
        });
    }
    platform::App().dataFolder = s_scratch;
    s_http = testing::OfflineHttp::Install();
    s_serial = std::make_shared<ScriptedSerial>();
    platform::SerialComponent::SetCurrent(s_serial);
    // The real game screen when the app has one; otherwise an empty stand-in with its name.
    RegisterScreens();
    if (!platform::Engine::HasScreen(Utils::KvGameScene))
        platform::Engine::RegisterScreen(Utils::KvGameScene, [] {});
    ShowGameScreen();
    VersionManager::Initialize(Utils::ThisApp, Utils::ThisAppVersion);
    // Whole-line actions that answer, as the pairing screen's do.
    // Kept for the whole run, as the link keeps the pairing screen's.
    static platform::Subscription s_connected;
    static platform::Subscription s_disconnected;
    s_connected = Messaging::AddMessageAction(Shared::KvConnected, [] {
        Messaging::ServerBleConnected = true;
        VersionManager::SendVersionMessage();
    });
    s_disconnected = Messaging::AddMessageAction(Shared::KvDisconnected, [] { Messaging::ServerBleConnected = false; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool s_ready = (SetUpOnce(), true);
    (void)s_ready;
    if (size == 0)
        return 0;

    const std::uint8_t mode = data[0];
    s_serial->connected = (mode & 1) != 0;
    platform::App().platform = (mode & 2) != 0 ? platform::PlatformProfile::Ios : platform::PlatformProfile::Android;

    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '\n') {
            Messaging::HandleBluetoothMessage(Shared::ByteArrayToString(rest.subspan(begin, i - begin)));
            begin = i + 1;
        }
    }

    // Frames are costly next to lines: one every few inputs lets the routines finish.
    static unsigned s_inputs = 0;
    if (++s_inputs % 64 != 0)
        return 0;
    platform::Engine::Get().Frame(1.0 / 64.0);
    s_http->requests.clear(); // only the failure matters here, not the record
    if (platform::Engine::Get().ActiveScreen() != Utils::KvGameScene)
        ShowGameScreen();
    // Failed reports pile up in the scratch folder, and each new one reads the pile: keep it small.
    if (!s_scratch.empty()) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(s_scratch, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    return 0;
}
