/*
 * Keeps the process's one set of link settings and parses the peer list that can fill part of it.
 * The settings are built on first use from fixed defaults and the environment, then shared by
 * reference through GetLinkSettings. ParseSerialPeers checks each address with ParseSocketAddress
 * but stores it as text.
 */
#include "platform/link/LinkSettings.h"

#include <charconv>
#include <cstdlib>

#include "platform/app/Log.h"
#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {

LinkSettings MakeDefaults()
{
    LinkSettings settings;
    if (const char* peers = std::getenv("VELQUIN_SERIAL_PEERS")) {
        std::vector<std::string> bad;
        settings.serialPeers = ParseSerialPeers(peers, &bad);
        for (const auto& entry : bad)
            GetLog().Write("\nDEVELOPER WARNING: Serial: VELQUIN_SERIAL_PEERS entry '" + entry +
                           "' skipped: expected Name=HOST:PORT.");
    }
    return settings;
}

LinkSettings& Slot()
{
    static LinkSettings s_settings = MakeDefaults();
    return s_settings;
}

// Assigns into the existing object, so references to it stay valid but show the defaults again,
// and the environment variable is read anew.
const StaticReset s_reset([] { Slot() = MakeDefaults(); });

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string SocketAddress::ToString() const { return host + ":" + std::to_string(port); }

std::optional<SocketAddress> ParseSocketAddress(std::string_view text)
{
    // The last colon splits the text, so a host may hold colons itself: "::1:80" gives host "::1"
    // and port 80.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return std::nullopt;
    const std::string_view portText = text.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // from_chars stops at the first character that is no digit, so the end check is what rejects
    // "80x". 70000 parses but fails the range check, which must come before the narrowing cast.
    if (error != std::errc {} || end != portText.data() + portText.size() || value > 65535)
        return std::nullopt;
    SocketAddress address;
    address.host = std::string(text.substr(0, colon));
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

std::vector<SerialPeer> ParseSerialPeers(std::string_view text, std::vector<std::string>* bad)
{
    std::vector<SerialPeer> peers;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = Trim(text.substr(0, comma));
        // Moves past the entry before any continue below, or a skipped entry would be read
        // forever. Doubled or trailing commas give empty entries, which are not reported as bad.
        text = comma == std::string_view::npos ? std::string_view {} : text.substr(comma + 1);
        if (entry.empty())
            continue;
        const std::size_t equals = entry.find('=');
        // Without "=" the name is empty and the whole entry is the address, so "h:80" becomes a
        // peer named "h:80".
        const std::string_view name = Trim(entry.substr(0, equals == std::string_view::npos ? 0 : equals));
        const std::string_view address =
            equals == std::string_view::npos ? entry : Trim(entry.substr(equals + 1));
        if (!ParseSocketAddress(address)) {
            if (bad)
                bad->emplace_back(entry);
            continue;
        }
        peers.push_back({ std::string(name.empty() ? address : name), std::string(address) });
    }
    return peers;
}

LinkSettings& GetLinkSettings() { return Slot(); }

} // namespace velquin::platform
