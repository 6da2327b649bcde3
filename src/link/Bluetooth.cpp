/*
 * Looks up the serial component through Current() on each call, behind a test for Android, and
 * hands its reply text back unchanged. The one object is built on first use and starts the
 * component at that moment, so an operation reached through Instance() comes after StartFun. The
 * only state kept here is MacAddresses, which SearchDevice empties and the event listener fills.
 */
#include "link/Bluetooth.h"

#include <memory>

#include "foundation/Shared.h"
#include "platform/engine/StaticReset.h"
#include "platform/link/SerialComponent.h"

namespace velquin {

namespace {
std::unique_ptr<Bluetooth> Instance_obj;
// Running this destroys the object: the next Instance() builds another and calls StartFun again,
// so a reference must not be kept across a reset.
platform::StaticReset s_reset([] { Instance_obj.reset(); });
} // namespace

Bluetooth& Bluetooth::Instance()
{
    if (!Instance_obj) {
        // The pointer is set before PluginStart runs, so a call to Instance() made during the
        // start gets this same object instead of building a second one.
        Instance_obj.reset(new Bluetooth());
        Instance_obj->PluginStart();
    }
    return *Instance_obj;
}

void Bluetooth::PluginStart()
{
    if (Shared::RunningAndroid())
        platform::SerialComponent::Current().StartFun();
}

std::string Bluetooth::Send(const std::string& message)
{
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().SendMessage(message);
}

bool Bluetooth::IsConnected()
{
    return Shared::RunningAndroid() && platform::SerialComponent::Current().IsConnected();
}

std::string Bluetooth::SearchDevice()
{
    // FoundDeviceEvent only appends, so without this the entries of two scans would mix. It comes
    // before the platform test, so the list is emptied off Android too.
    MacAddresses.clear();
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().ScanDevice();
}

std::string Bluetooth::GetDeviceConnectedName()
{
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().GetDeviceConnectedName();
}

std::string Bluetooth::Discoverable()
{
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().EnsureDiscoverable();
}

void Bluetooth::Connect(const std::string& Address)
{
    if (Shared::RunningAndroid())
        platform::SerialComponent::Current().Connect(Address);
}

std::string Bluetooth::EnableBluetooth()
{
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().BluetoothEnable();
}

std::string Bluetooth::DisableBluetooth()
{
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().DisableBluetooth();
}

std::string Bluetooth::DeviceName()
{
    if (!Shared::RunningAndroid())
        return {};
    return platform::SerialComponent::Current().DeviceName();
}

bool Bluetooth::IsEnabled()
{
    return Shared::RunningAndroid() && platform::SerialComponent::Current().IsEnabled();
}

void Bluetooth::Stop()
{
    if (Shared::RunningAndroid())
        platform::SerialComponent::Current().StopThread();
}

void Bluetooth::showMessage(const std::string& mes)
{
    if (Shared::RunningAndroid())
        platform::SerialComponent::Current().ShowMessage(mes);
}

} // namespace velquin
