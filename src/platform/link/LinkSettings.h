// Settings of the desktop classic link: where ensureDiscoverable listens, which peers a scan
// reports, the phone's Bluetooth name and how the modelled adapter behaves. The host fills them
// from its command line (--serial-listen) before the link starts; tests set them directly.
// Peers a scan reports come from VELQUIN_SERIAL_PEERS ("Name=HOST:PORT,Other=HOST:PORT") unless
// set here. Not a configuration file: everything has a fixed default.
#pragma once

#include <chrono>
#include <cstddef>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::platform {

struct SocketAddress {
    std::string host;
    std::uint16_t port { 0 };
    std::string ToString() const;
};

/// Parses "HOST:PORT" (the port 0 to 65535, the host not empty); nothing when malformed.
std::optional<SocketAddress> ParseSocketAddress(std::string_view text);

struct SerialPeer {
    std::string name;
    std::string address; ///< HOST:PORT
};

/// Parses "Name=HOST:PORT,Other=HOST:PORT"; malformed entries are skipped (and named in `bad`).
std::vector<SerialPeer> ParseSerialPeers(std::string_view text, std::vector<std::string>* bad = nullptr);

struct LinkSettings {
    static constexpr const char* kDefaultListen = "127.0.0.1:47800";

    /// HOST:PORT on which ensureDiscoverable accepts the glass (loopback by default).
    std::string serialListen { kDefaultListen };
    /// The devices ScanDevice reports, in this order.
    std::vector<SerialPeer> serialPeers;
    /// The phone's own Bluetooth name (DeviceName).
    std::string deviceName { "Velquin Desktop" };
    /// Whether the modelled adapter is on when the component starts.
    bool adapterOnAtStart { true };
    /// Frames the modelled adapter takes to switch on after BluetoothEnable.
    int adapterEnableFrames { 3 };

    // Bounds that keep a flooding or stuck peer (glass or central) from stalling frames or
    // growing memory; the same for both links.
    /// Time a link may spend on received bytes in one frame; the rest waits for the next frame.
    std::chrono::microseconds readBudget { 4000 };
    /// Bytes read per step of that work; the budget is checked between steps.
    std::size_t readStepBytes { 4096 };
    /// Bytes that may wait for a peer that does not read; past that the peer is dropped.
    std::size_t maxPendingOutput { 1u << 20 };
};

/// The process's link settings (reset for each test).
LinkSettings& GetLinkSettings();

} // namespace velquin::platform
