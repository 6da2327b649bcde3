#include "link/Bluetooth.h"

#include <memory>

#include "foundation/Shared.h"
#include "platform/SerialComponent.h"
#include "platform/StaticReset.h"

namespace velquin {

namespace {
std::unique_ptr<Bluetooth> Instance_obj;
platform::StaticReset s_reset([] { Instance_obj.reset(); });
} // namespace

Bluetooth& Bluetooth::Instance()
{
    if (!Instance_obj) {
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

} // namespace velquin
