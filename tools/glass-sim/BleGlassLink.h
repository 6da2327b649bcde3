// The glass's Bluetooth LE link, the glass as the central: it connects to the phone's simulated
// peripheral (retrying every quarter second, as the glass keeps scanning for its phone), writes
// each message as one value of "2222" and takes each value update of "2221" as one message.
// Frames are shared with the phone (platform::BleFraming); no terminator is added or removed.
#pragma once

#include <string>

#include "GlassLink.h"
#include "RetryingConnector.h"
#include "platform/link/BleStream.h"
#include "platform/link/LinkSettings.h"

namespace velquin::glasssim {

class BleGlassLink final : public GlassLink {
public:
    explicit BleGlassLink(platform::SocketAddress address);

    bool Open(std::string* error) override;
    void Close() override;
    bool IsConnected() const override { return m_stream.IsOpen(); }
    /// Writes `line` into "2222" as one value; false when not connected or over 512 bytes.
    bool Send(std::string_view line) override;
    bool SendRaw(std::string_view bytes) override;
    void Poll(int timeoutMs, std::vector<LinkEvent>& events) override;
    std::string Describe() const override;

private:
    void TryConnect(std::vector<LinkEvent>& events);
    void Drop(std::vector<LinkEvent>& events, std::string why);

    RetryingConnector m_connector;
    bool m_open { false };
    platform::BleStream m_stream;
};

} // namespace velquin::glasssim
