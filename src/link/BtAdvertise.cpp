/*
 * Brings up the LE peripheral through a chain of plugin callbacks: Initialize leads to
 * OnInitialized, which creates the characteristics and the service, then OnServiceAdded starts
 * advertising. An initialization error ends the chain in OnInitError, with nothing advertised.
 * Writes from the glass arrive separately in OnWrite and go on to Messaging. The advertising flag
 * follows the plugin's confirmations, not the requests, and both the start and stop methods test
 * it first.
 */
#include "link/BtAdvertise.h"

#include "foundation/Shared.h"
#include "link/IntegratedBluetoothServer.h"
#include "link/Messaging.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

bool BtAdvertise::m_bLocalTraceFlag = false;
BtAdvertise::Status BtAdvertise::CurrentStatus = BtAdvertise::Status::Uninitialized;

namespace {
/// Set and cleared only by the plugin's advertising confirmations.
bool s_bIsAdvertising = false;
platform::StaticReset s_reset([] {
    BtAdvertise::m_bLocalTraceFlag = false;
    BtAdvertise::CurrentStatus = BtAdvertise::Status::Uninitialized;
    s_bIsAdvertising = false;
});
// Fetched again for each use, so no reference to a particular plugin object is held between calls
// or inside the callbacks.
platform::BlePlugin& Plugin() { return platform::BlePlugin::Current(); }
} // namespace

bool BtAdvertise::IsAdvertising() { return s_bIsAdvertising; }

std::string BtAdvertise::StatusName(Status status)
{
    // With no default case, a compiler can warn when a new status is added without a name. A value
    // outside the enum falls through to the number, so 7 gives "7".
    switch (status) {
    case Status::Uninitialized:
        return "Uninitialized";
    case Status::TurnOnKv:
        return "TurnOnKv";
    case Status::WaitForKv:
        return "WaitForKv";
    }
    return std::to_string(static_cast<std::int32_t>(status));
}

void BtAdvertise::Initialize()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "> BtAdvertise.Initialize ()");
    Plugin().BluetoothEnable(true);
    // Returning from this call does not mean the service exists. Whatever depends on it belongs in
    // the success callback or later.
    Plugin().Initialize(
        false, true, [] { OnInitialized(); },
        [](const std::string& strError) { OnInitError(strError); });
    Shared::OptionalTrace(m_bLocalTraceFlag, "< BtAdvertise.Initialize ()");
}

void BtAdvertise::OnInitialized()
{
    // The name and both characteristics are set up before CreateService, which is given no
    // characteristics of its own. The order of the two matters as well: if "2221" came last, its
    // null callback would be the one kept, and writes from the glass would not reach OnWrite.
    Plugin().PeripheralName(Shared::KvServiceName);
    // The plugin keeps one write callback: "2222", created last, carries it for both.
    Plugin().CreateCharacteristic(Shared::ReadPropertyUUID,
                                  platform::BlePlugin::PropertyRead | platform::BlePlugin::PropertyNotify,
                                  platform::BlePlugin::PermissionReadable, {}, 0, nullptr);
    Plugin().CreateCharacteristic(Shared::WritePropertyUUID,
                                  platform::BlePlugin::PropertyWrite |
                                      platform::BlePlugin::PropertyWriteWithoutResponse,
                                  platform::BlePlugin::PermissionWriteable, {}, 0,
                                  [](const std::string& strUuid, const platform::BlePlugin::Bytes& data) {
                                      OnWrite(strUuid, data);
                                  });
    Plugin().CreateService(Shared::KvServiceUUID, true,
                           [](const std::string& strServiceUuid) { OnServiceAdded(strServiceUuid); });
}

void BtAdvertise::OnServiceAdded(const std::string& /*strServiceUuid*/)
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "Initialized after CreateService() call at " + Shared::TraceTime(""));
    IntegratedBluetoothServer::ShowDebugMessage("Initialized at " + Shared::TraceTime(""), true);
    StartAdvertising();
}

void BtAdvertise::OnInitError(const std::string& strError)
{
    IntegratedBluetoothServer::ShowDebugMessage("Init error:" + strError, true);
    Shared::Warn("BtAdvertise.Initialize () could not initialize the Bluetooth LE plugin: " + strError);
}

void BtAdvertise::OnWrite(const std::string& /*strCharacteristicUuid*/, const platform::BlePlugin::Bytes& data)
{
    // Traced ahead of the empty test, so a write of zero bytes still shows in the trace although
    // it goes no further.
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          " BtAdvertise.CreateCharacteristic () data size = " + std::to_string(data.size()));
    if (data.empty())
        return;
    // One write is one whole message: nothing is joined, split or trimmed.
    const std::string strMessage = Shared::ByteArrayToString(data);
    Shared::OptionalTrace(m_bLocalTraceFlag, " BtAdvertise.CreateCharacteristic () ");
    Messaging::HandleBluetoothMessage(strMessage);
}

void BtAdvertise::TraceStartAdvertising(const char* strPrefix)
{
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          std::string(strPrefix) + (s_bIsAdvertising ? "***** already advertising" : "fresh"));
}

void BtAdvertise::StartAdvertising()
{
    TraceStartAdvertising("> BtAdvertise.StartAdvertising ()");
    if (s_bIsAdvertising)
        return;
    // The flag turns true in the confirmation, which may come after this method has returned. The
    // closing trace can therefore still say "fresh" after an accepted request.
    Plugin().StartAdvertising([] { s_bIsAdvertising = true; });
    TraceStartAdvertising("< BtAdvertise.StartAdvertising ()");
}

void BtAdvertise::TraceStopAdvertising(const char* strPrefix)
{
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          std::string(strPrefix) + (s_bIsAdvertising ? "" : "***** while not advertising"));
}

void BtAdvertise::StopAdvertising()
{
    TraceStopAdvertising("> BtAdvertise.StopAdvertising () ");
    if (!s_bIsAdvertising)
        return;
    // Until the stop is confirmed the flag stays true and StartAdvertising returns early, so a
    // restart has to wait for the confirmation.
    Plugin().StopAdvertising([] { s_bIsAdvertising = false; });
    TraceStopAdvertising("< BtAdvertise.StopAdvertising () ");
}

void BtAdvertise::DeInitialize()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "> BtAdvertise.DeInitialize ()");
    // This trace passes true instead of the local flag, so the end of the shutdown is reported
    // even with local tracing off. The advertising flag is not changed here.
    Plugin().DeInitialize([] { Shared::OptionalTrace(true, "callback for BtAdvertise.DeInitialize"); });
    Shared::OptionalTrace(m_bLocalTraceFlag, "< BtAdvertise.DeInitialize ()");
}

} // namespace velquin
