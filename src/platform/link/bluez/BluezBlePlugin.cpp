/*
 * Offers this process to BlueZ as a Bluetooth LE peripheral whose services and characteristics are
 * D-Bus objects that BlueZ reads and calls for the connected central. Initialize waits until the
 * adapter's state is known; characteristics created after that gather in m_unpublished until
 * CreateService takes them over, exports the objects and registers them, and StartAdvertising
 * makes the peripheral visible. Writes come in through OnCharacteristicCall, and updates go out as
 * changes of the Value property. Bus replies, signals and queued callbacks run from Pump, which
 * EnsureStarted hooks into the engine.
 */
#include "platform/link/bluez/BluezBlePlugin.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/link/BlePluginRules.h"

namespace velquin::platform {

namespace {

constexpr const char* kGattManager = "org.bluez.GattManager1";
constexpr const char* kAdvertisingManager = "org.bluez.LEAdvertisingManager1";
constexpr const char* kServiceInterface = "org.bluez.GattService1";
constexpr const char* kCharacteristicInterface = "org.bluez.GattCharacteristic1";
constexpr const char* kAdvertisementInterface = "org.bluez.LEAdvertisement1";

constexpr const char* kObjectManagerXml = R"(<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects">
      <arg name="objects" type="a{oa{sa{sv}}}" direction="out"/>
    </method>
  </interface>
</node>)";

constexpr const char* kServiceXml = R"(<node>
  <interface name="org.bluez.GattService1">
    <property name="UUID" type="s" access="read"/>
    <property name="Primary" type="b" access="read"/>
  </interface>
</node>)";

// OnCharacteristicCall and CharacteristicProperty compare against the names listed here, so a
// method or property added to this text needs a branch there too.
constexpr const char* kCharacteristicXml = R"(<node>
  <interface name="org.bluez.GattCharacteristic1">
    <method name="ReadValue">
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="value" type="ay" direction="out"/>
    </method>
    <method name="WriteValue">
      <arg name="value" type="ay" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
    </method>
    <method name="StartNotify"/>
    <method name="StopNotify"/>
    <property name="UUID" type="s" access="read"/>
    <property name="Service" type="o" access="read"/>
    <property name="Value" type="ay" access="read"/>
    <property name="Notifying" type="b" access="read"/>
    <property name="Flags" type="as" access="read"/>
  </interface>
</node>)";

constexpr const char* kAdvertisementXml = R"(<node>
  <interface name="org.bluez.LEAdvertisement1">
    <method name="Release"/>
    <property name="Type" type="s" access="read"/>
    <property name="ServiceUUIDs" type="as" access="read"/>
    <property name="LocalName" type="s" access="read"/>
  </interface>
</node>)";

void Note(const std::string& text) { GetLog().Write("\nBLE: " + text); }
void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: BLE: " + text); }

GVariant* ByteArray(const std::string& bytes)
{
    // The bytes are copied with a length, so zeros inside a value survive. The result is a
    // floating reference, which the reply or builder that receives it takes over.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

GVariant* StringArray(const std::vector<std::string>& items)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& item : items)
        g_variant_builder_add(&builder, "s", item.c_str());
    return g_variant_builder_end(&builder);
}

/// The "device" option of a GATT call (empty when BlueZ did not say).
std::string DeviceOption(GVariant* options)
{
    const gchar* device = nullptr;
    if (options && g_variant_lookup(options, "device", "&o", &device))
        return device;
    return {};
}

} // namespace

BluezBlePlugin::BluezBlePlugin() : m_adapter(m_bus) { }

BluezBlePlugin::~BluezBlePlugin()
{
    // BlueZ is told that our objects go, so it stops advertising a dead peripheral.
    if (m_bus.Connected() && m_adapter.Ready()) {
        // The calls carry no reply handlers, because an answer could come when this object no
        // longer exists.
        if (m_advertisementRegistered)
            m_bus.Call(BluezAdapter::kService, m_adapter.Path(), kAdvertisingManager, "UnregisterAdvertisement",
                       g_variant_new("(o)", kAdvertisementPath), {});
        if (m_applicationRegistered)
            m_bus.Call(BluezAdapter::kService, m_adapter.Path(), kGattManager, "UnregisterApplication",
                       g_variant_new("(o)", kApplicationPath), {});
    }
}

std::string BluezBlePlugin::ExpandUuid(const std::string& uuid16)
{
    // Puts a 16-bit UUID into the Bluetooth base UUID: "FFE0" becomes
    // "0000ffe0-0000-1000-8000-00805f9b34fb". The text is expected to be four hex digits and is
    // not checked here. The lambda takes unsigned char because tolower is undefined for negative
    // values.
    std::string lower = uuid16;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return "0000" + lower + "-0000-1000-8000-00805f9b34fb";
}

std::vector<std::string> BluezBlePlugin::FlagsOf(int properties)
{
    // Turns the property bits into the words BlueZ expects in Flags: PropertyRead | PropertyNotify
    // gives "read" and "notify". Bits without a branch here are ignored.
    std::vector<std::string> flags;
    if (properties & PropertyRead)
        flags.emplace_back("read");
    if (properties & PropertyWriteWithoutResponse)
        flags.emplace_back("write-without-response");
    if (properties & PropertyWrite)
        flags.emplace_back("write");
    if (properties & PropertyNotify)
        flags.emplace_back("notify");
    if (properties & PropertyIndicate)
        flags.emplace_back("indicate");
    return flags;
}

// The pump is checked on each call, while the bus and the adapter search are set up once for the
// life of the plugin.
void BluezBlePlugin::EnsureStarted()
{
    // After Engine::Reset the handle is stale: register with the new engine.
    if (!m_pump.Active())
        m_pump = Engine::Get().AddPump([this] { Pump(); });
    if (m_started)
        return;
    m_started = true;
    std::string error;
    // A failed connection is logged and not returned: Start then finds the bus unconnected and
    // settles on NoStack, which is what a waiting Initialize reports.
    if (!m_bus.ConnectSystemBus(&error))
        Warning(error);
    m_adapter.OnDeviceGone([this](const std::string& devicePath) {
        if (!m_central.empty() && devicePath == m_central)
            CentralGone("its device is no longer connected");
    });
    m_adapter.Start([this] { OnAdapterChange(); });
}

// Queues a callback for a pump instead of running it inside the caller's own call; an empty
// callback is dropped, so Pump can call its entries unchecked.
void BluezBlePlugin::Later(std::function<void()> callback)
{
    EnsureStarted();
    if (callback)
        m_due.push_back(std::move(callback));
}

bool BluezBlePlugin::CheckReady(const char* operation) const { return BlePluginRules::Ready(m_initialized, operation); }

// Does two jobs whenever the adapter reports a change: it settles a pending Initialize, and it
// puts back an advertisement that is wanted but not registered.
void BluezBlePlugin::OnAdapterChange()
{
    if (m_initPending) {
        std::string problem;
        switch (m_adapter.GetState()) {
        case BluezAdapter::State::Looking:
            return;
        case BluezAdapter::State::NoStack:
            problem = "BlueZ does not answer on the system bus";
            break;
        case BluezAdapter::State::NoAdapter:
            problem = "BlueZ lists no Bluetooth adapter";
            break;
        case BluezAdapter::State::Ready:
            // A Ready adapter may still lack the two managers that registration needs, and this is
            // reported here rather than at the first CreateService.
            if (!m_adapter.Offers(kGattManager) || !m_adapter.Offers(kAdvertisingManager))
                problem = "the adapter " + m_adapter.Path() +
                          " offers no GATT server or LE advertising (is it a Bluetooth LE adapter?)";
            break;
        }
        m_initPending = false;
        // The pending flag and both callbacks are cleared before either is called, so a callback
        // may call Initialize again without its new callbacks being lost.
        auto initialized = std::exchange(m_onInitialized, nullptr);
        auto error = std::exchange(m_onInitError, nullptr);
        if (!problem.empty()) {
            if (error)
                error(problem);
            return;
        }
        // Set before the callback, which may create characteristics and services at once and would
        // otherwise be turned away by CheckReady.
        m_initialized = true;
        if (initialized)
            initialized();
    }
    // BlueZ drops advertisements when the adapter goes off: advertise again once it is back.
    if (m_wantAdvertising && !m_advertisementRegistered && !m_advertisementPending && m_adapter.Powered())
        RegisterAdvertisement(nullptr);
}

void BluezBlePlugin::BluetoothEnable(bool bOn)
{
    EnsureStarted();
    m_adapter.SetPowered(bOn);
}

void BluezBlePlugin::Initialize(bool bAsCentral, bool bAsPeripheral, Callback initialized, ErrorCallback error)
{
    EnsureStarted();
    if (const auto unavailable = BlePluginRules::UnavailableRole(bAsCentral, bAsPeripheral)) {
        // Even a refusal is delivered from the pump, so the caller gets its answer after
        // Initialize has returned, as with success. The text is copied because unavailable ends
        // with this scope.
        Later([error, text = *unavailable] {
            if (error)
                error(text);
        });
        return;
    }
    m_onInitialized = std::move(initialized);
    m_onInitError = std::move(error);
    // While the adapter is Looking, its next change brings the answer. If the state is already
    // known no change may follow, so OnAdapterChange is queued by hand below; a second run finds
    // the flag cleared and answers nothing.
    m_initPending = true;
    // Answered once BlueZ has told where the adapter stands (maybe already: next pump).
    if (m_adapter.GetState() != BluezAdapter::State::Looking)
        Later([this] { OnAdapterChange(); });
}

void BluezBlePlugin::PeripheralName(const std::string& name)
{
    if (CheckReady("PeripheralName"))
        m_name = name;
}

void BluezBlePlugin::CreateCharacteristic(const std::string& uuid, int properties, int /*permissions*/,
                                          const Bytes& initialValue, int length, WriteCallback onWrite)
{
    if (!CheckReady("CreateCharacteristic"))
        return;
    // One write callback for every characteristic: the one passed last wins, even an empty one.
    m_onWrite = std::move(onWrite);
    if (!BlePluginRules::TakesUuid(uuid, "characteristic", "not created"))
        return;
    // Held by pointer because the export handlers keep references to the characteristic, which
    // must not move when the lists grow or change hands.
    auto characteristic = std::make_unique<Characteristic>();
    characteristic->uuid = uuid;
    characteristic->properties = properties;
    characteristic->value = BlePluginRules::InitialValue(initialValue, length);
    // Waits here until the next CreateService, so a service's characteristics have to be created
    // before the service itself.
    m_unpublished.push_back(std::move(characteristic));
}

void BluezBlePlugin::CreateService(const std::string& uuid, bool bPrimary, ServiceAddedCallback added)
{
    if (!CheckReady("CreateService"))
        return;
    if (!BlePluginRules::TakesUuid(uuid, "service", "not published"))
        return;
    auto service = std::make_unique<Service>();
    service->uuid = uuid;
    service->primary = bPrimary;
    service->characteristics = std::move(m_unpublished);
    m_unpublished.clear();
    // A later service of the same UUID (a second pairing screen builds the layout again)
    // replaces the earlier one, as republishing does on a phone.
    std::erase_if(m_services, [&](const std::unique_ptr<Service>& s) { return s->uuid == uuid; });
    m_services.push_back(std::move(service));
    // The objects must be on the bus before registration, since BlueZ asks for them while it
    // handles RegisterApplication.
    ExportLayout();
    RegisterApplication(std::move(added), uuid);
}

void BluezBlePlugin::ExportLayout()
{
    // Paths follow the order of the services and characteristics, as BlueZ's examples name them.
    for (std::size_t s = 0; s < m_services.size(); ++s) {
        // This pass releases the old exports and renumbers before the next one exports again. With
        // A at service0 and B at service1, publishing A anew moves B to service0 and A to
        // service1, and A could not take that path while B still held it.
        Service& service = *m_services[s];
        service.path = std::string(kApplicationPath) + "/service" + std::to_string(s);
        service.object.Release();
        for (std::size_t c = 0; c < service.characteristics.size(); ++c) {
            Characteristic& characteristic = *service.characteristics[c];
            characteristic.path = service.path + "/char" + std::to_string(c);
            characteristic.object.Release();
        }
    }
    std::string error;
    // The root is exported once and kept over later layouts, because its handler builds the answer
    // from m_services at the time of the call.
    if (!m_rootObject.Active())
        m_rootObject = m_bus.Export(
            kApplicationPath, kObjectManagerXml, "org.freedesktop.DBus.ObjectManager",
            [this](const std::string&, GVariant*, GDBusMethodInvocation* invocation) {
                g_dbus_method_invocation_return_value(invocation, ManagedObjects());
            },
            {}, &error);
    for (auto& servicePtr : m_services) {
        Service& service = *servicePtr;
        service.object = m_bus.Export(
            service.path, kServiceXml, kServiceInterface, {},
            [this, &service](const std::string& name) { return ServiceProperty(service, name); }, &error);
        for (auto& characteristicPtr : service.characteristics) {
            Characteristic& characteristic = *characteristicPtr;
            characteristic.object = m_bus.Export(
                characteristic.path, kCharacteristicXml, kCharacteristicInterface,
                [this, &characteristic](const std::string& method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation) {
                    OnCharacteristicCall(characteristic, method, parameters, invocation);
                },
                [this, &service, &characteristic](const std::string& name) {
                    return CharacteristicProperty(service, characteristic, name);
                },
                &error);
        }
    }
    if (!error.empty())
        Warning("cannot publish the GATT service: " + error);
}

GVariant* BluezBlePlugin::ServiceProperty(const Service& service, const std::string& name) const
{
    if (name == "UUID")
        return g_variant_new_string(ExpandUuid(service.uuid).c_str());
    if (name == "Primary")
        return g_variant_new_boolean(service.primary);
    return nullptr;
}

GVariant* BluezBlePlugin::CharacteristicProperty(const Service& service, const Characteristic& characteristic,
                                                 const std::string& name) const
{
    if (name == "UUID")
        return g_variant_new_string(ExpandUuid(characteristic.uuid).c_str());
    if (name == "Service")
        return g_variant_new_object_path(service.path.c_str());
    if (name == "Value")
        return ByteArray(characteristic.value);
    if (name == "Notifying")
        return g_variant_new_boolean(characteristic.notifying);
    if (name == "Flags")
        return StringArray(FlagsOf(characteristic.properties));
    return nullptr;
}

GVariant* BluezBlePlugin::ManagedObjects() const
{
    // The reply nests three dictionaries: object path, then interface, then property name with its
    // value. These two helpers build the inner levels, and each builder takes over the floating
    // value handed to it, so nothing is released by hand.
    auto properties = [](std::initializer_list<std::pair<const char*, GVariant*>> entries) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        for (const auto& [name, value] : entries)
            g_variant_builder_add(&builder, "{sv}", name, value);
        return g_variant_builder_end(&builder);
    };
    auto object = [](const char* interface, GVariant* props) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sa{sv}}"));
        g_variant_builder_add(&builder, "{s@a{sv}}", interface, props);
        return g_variant_builder_end(&builder);
    };
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    for (const auto& servicePtr : m_services) {
        const Service& service = *servicePtr;
        g_variant_builder_add(&objects, "{o@a{sa{sv}}}", service.path.c_str(),
                              object(kServiceInterface, properties({ { "UUID", ServiceProperty(service, "UUID") },
                                                                     { "Primary", ServiceProperty(service, "Primary") } })));
        for (const auto& characteristicPtr : service.characteristics) {
            const Characteristic& c = *characteristicPtr;
            g_variant_builder_add(
                &objects, "{o@a{sa{sv}}}", c.path.c_str(),
                object(kCharacteristicInterface,
                       properties({ { "UUID", CharacteristicProperty(service, c, "UUID") },
                                    { "Service", CharacteristicProperty(service, c, "Service") },
                                    { "Value", CharacteristicProperty(service, c, "Value") },
                                    { "Notifying", CharacteristicProperty(service, c, "Notifying") },
                                    { "Flags", CharacteristicProperty(service, c, "Flags") } })));
        }
    }
    // A D-Bus reply is a tuple even for one result, hence the outer parentheses.
    return g_variant_new("(@a{oa{sa{sv}}})", g_variant_builder_end(&objects));
}

void BluezBlePlugin::RegisterApplication(ServiceAddedCallback added, const std::string& uuid)
{
    if (!m_adapter.Ready()) {
        Warning("cannot publish service " + uuid + ": no Bluetooth adapter");
        return;
    }
    const std::string adapter = m_adapter.Path();
    if (m_applicationRegistered) {
        // BlueZ reads the objects when the application is registered: register the new layout.
        m_applicationRegistered = false;
        // Sent ahead of the new registration, because BlueZ keeps one application per sender and
        // path and would refuse a second. Its reply is not awaited, as the bus keeps the order of
        // messages between two peers.
        m_bus.Call(BluezAdapter::kService, adapter, kGattManager, "UnregisterApplication",
                   g_variant_new("(o)", kApplicationPath), {});
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    m_bus.Call(BluezAdapter::kService, adapter, kGattManager, "RegisterApplication",
               g_variant_new("(oa{sv})", kApplicationPath, &options),
               [this, added = std::move(added), uuid](const DbusConnection::Reply& reply) {
                   if (!reply.Ok()) {
                       Warning("BlueZ refused the GATT service " + uuid + ": " + reply.error +
                               ". The glass cannot connect; is the app allowed to register it (see README)?");
                       return;
                   }
                   // Set on BlueZ's answer and not when asking, so the shutdown paths do not
                   // unregister something BlueZ refused.
                   m_applicationRegistered = true;
                   Note("GATT service " + uuid + " published on " + m_adapter.Path());
                   if (added)
                       added(uuid);
               });
}

void BluezBlePlugin::StartAdvertising(Callback started)
{
    if (!CheckReady("StartAdvertising"))
        return;
    // Recorded apart from the registration itself, so OnAdapterChange can renew the advertisement
    // after BlueZ has ended it.
    m_wantAdvertising = true;
    if (m_advertisementRegistered) {
        Later(std::move(started));
        return;
    }
    RegisterAdvertisement(std::move(started));
}

void BluezBlePlugin::RegisterAdvertisement(Callback started)
{
    if (!m_adapter.Ready()) {
        Warning("cannot advertise: no Bluetooth adapter");
        return;
    }
    // The object is exported once and serves later renewals too; its property handler reads m_name
    // and m_services when BlueZ asks, so a renewal shows their present contents.
    if (!m_advertisementObject.Active()) {
        std::string error;
        m_advertisementObject = m_bus.Export(
            kAdvertisementPath, kAdvertisementXml, kAdvertisementInterface,
            [this](const std::string& method, GVariant*, GDBusMethodInvocation* invocation) {
                if (!m_adapter.FromBluez(invocation, "LEAdvertisement1." + method))
                    return;
                // BlueZ ends the advertisement (the adapter went off, for one).
                m_advertisementRegistered = false;
                Note("BlueZ stopped the advertisement; it is renewed once the adapter is on");
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            [this](const std::string& name) -> GVariant* {
                if (name == "Type")
                    return g_variant_new_string("peripheral");
                if (name == "LocalName")
                    return g_variant_new_string(m_name.c_str());
                if (name == "ServiceUUIDs") {
                    std::vector<std::string> uuids;
                    for (const auto& service : m_services)
                        uuids.push_back(ExpandUuid(service->uuid));
                    return StringArray(uuids);
                }
                return nullptr;
            },
            &error);
        if (!m_advertisementObject.Active()) {
            Warning("cannot advertise: " + error);
            return;
        }
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    // Adapter changes can arrive before the reply, and this flag keeps OnAdapterChange from
    // registering the same advertisement again meanwhile.
    m_advertisementPending = true;
    m_bus.Call(BluezAdapter::kService, m_adapter.Path(), kAdvertisingManager, "RegisterAdvertisement",
               g_variant_new("(oa{sv})", kAdvertisementPath, &options),
               [this, started = std::move(started)](const DbusConnection::Reply& reply) {
                   // Cleared on refusal too; m_wantAdvertising is still set then, so the next
                   // adapter change with the power on tries again, without the started callback.
                   m_advertisementPending = false;
                   if (!reply.Ok()) {
                       Warning("BlueZ refused to advertise \"" + m_name + "\": " + reply.error +
                               (m_adapter.Powered() ? "" : " (the adapter is switched off)"));
                       return;
                   }
                   m_advertisementRegistered = true;
                   Note("advertising \"" + m_name + "\" on " + m_adapter.Path());
                   if (started)
                       started();
               });
}

void BluezBlePlugin::StopAdvertising(Callback stopped)
{
    if (!CheckReady("StopAdvertising"))
        return;
    // Cleared before the request, so an adapter change that arrives ahead of the reply does not
    // bring the advertisement back.
    m_wantAdvertising = false;
    // A connected central stays connected, as on a phone: only new ones are no longer taken.
    if (!m_advertisementRegistered || !m_adapter.Ready()) {
        m_advertisementRegistered = false;
        Later(std::move(stopped));
        return;
    }
    m_bus.Call(BluezAdapter::kService, m_adapter.Path(), kAdvertisingManager, "UnregisterAdvertisement",
               g_variant_new("(o)", kAdvertisementPath),
               [this, stopped = std::move(stopped)](const DbusConnection::Reply& reply) {
                   if (!reply.Ok())
                       Warning("BlueZ did not end the advertisement: " + reply.error);
                   // Counts as ended even after an error reply, and stopped runs either way, so
                   // the caller is not left waiting.
                   m_advertisementRegistered = false;
                   if (stopped)
                       stopped();
               });
}

// Compares the text as it was given to CreateCharacteristic, without expanding or lowering it:
// "FFE1" does not find "ffe1". With duplicates the first in service order wins.
BluezBlePlugin::Characteristic* BluezBlePlugin::Find(const std::string& uuid)
{
    for (auto& service : m_services)
        for (auto& characteristic : service->characteristics)
            if (characteristic->uuid == uuid)
                return characteristic.get();
    return nullptr;
}

std::string BluezBlePlugin::CharacteristicPath(const std::string& uuid) const
{
    for (const auto& service : m_services)
        for (const auto& characteristic : service->characteristics)
            if (characteristic->uuid == uuid)
                return characteristic->path;
    return {};
}

void BluezBlePlugin::UpdateCharacteristicValue(const std::string& uuid, const Bytes& data, int length)
{
    if (!CheckReady("UpdateCharacteristicValue"))
        return;
    Characteristic* characteristic = Find(uuid);
    auto value = BlePluginRules::UpdatedValue(uuid, characteristic != nullptr, data, length);
    // characteristic may be null up to here; going on relies on UpdatedValue giving no value when
    // it is told that the characteristic does not exist.
    if (!value)
        return;
    characteristic->value = std::move(*value);
    // BlueZ turns a change of Value into a notification for the central. The new value is stored
    // either way, so a later ReadValue returns it.
    if (characteristic->notifying)
        m_bus.EmitPropertyChanged(characteristic->path, kCharacteristicInterface, "Value",
                                  ByteArray(characteristic->value));
}

void BluezBlePlugin::OnCharacteristicCall(Characteristic& characteristic, const std::string& method,
                                          GVariant* parameters, GDBusMethodInvocation* invocation)
{
    // Each path through this method answers the invocation once, and a refusal is answered inside
    // FromBluez.
    if (!m_adapter.FromBluez(invocation, "GattCharacteristic1." + method + " of " + characteristic.uuid))
        return;
    if (method == "ReadValue") {
        GVariant* options = nullptr;
        g_variant_get(parameters, "(@a{sv})", &options);
        // Long values are read in pieces: with 30 bytes stored, offset 22 returns the last 8 and
        // offset 30 an empty array. The lookup leaves 0 when BlueZ sends no offset.
        guint16 offset = 0;
        g_variant_lookup(options, "offset", "q", &offset);
        g_variant_unref(options);
        const std::string value = offset < characteristic.value.size() ? characteristic.value.substr(offset) : "";
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ay)", ByteArray(value)));
        return;
    }
    if (method == "StartNotify" || method == "StopNotify") {
        const bool on = method == "StartNotify";
        if (on != characteristic.notifying) {
            characteristic.notifying = on;
            Note(std::string("the glass ") + (on ? "listens to " : "no longer listens to ") + characteristic.uuid);
            m_bus.EmitPropertyChanged(characteristic.path, kCharacteristicInterface, "Notifying",
                                      g_variant_new_boolean(on));
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    if (method != "WriteValue") {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "no such method");
        return;
    }
    GVariant* value = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(@ay@a{sv})", &value, &options);
    const std::string device = DeviceOption(options);
    g_variant_unref(options);
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &size, 1));
    // bytes points into value, so the copy has to be made before the unref.
    Bytes written(bytes, bytes + size);
    g_variant_unref(value);
    // The central is learned from the first write that names its device. Another device is refused
    // while the known one is still listed as connected, and otherwise takes its place; a write
    // without a device, or from the central itself, passes straight through.
    if (!device.empty() && device != m_central) {
        const auto known = m_adapter.Devices().find(m_central);
        const bool centralStays = !m_central.empty() && known != m_adapter.Devices().end() && known->second.connected;
        if (centralStays) {
            Warning("a second central (" + m_adapter.DeviceLabel(device) + ") was refused: " +
                    m_adapter.DeviceLabel(m_central) + " is connected");
            g_dbus_method_invocation_return_dbus_error(invocation, "org.bluez.Error.NotPermitted",
                                                       "another glass is connected");
            return;
        }
        m_central = device;
        Note("central " + m_adapter.DeviceLabel(device) + " connected");
    }
    // The answer goes out before DeliverWrite, so BlueZ does not wait for what the callback does.
    // The value is stored as well, and a read afterwards returns what was written.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    characteristic.value.assign(written.begin(), written.end());
    BlePluginRules::DeliverWrite(m_onWrite, characteristic.uuid, written);
}

void BluezBlePlugin::CentralGone(const std::string& why)
{
    Note("central " + m_adapter.DeviceLabel(m_central) + " disconnected: " + why);
    m_central.clear();
    // Without this a new central's StartNotify would look like a repeat and would not be
    // announced, and updates would be emitted with nobody listening.
    for (auto& service : m_services)
        for (auto& characteristic : service->characteristics)
            characteristic->notifying = false;
}

void BluezBlePlugin::DeInitialize(Callback deinitialized)
{
    // Takes the registrations back while the objects still exist, then releases the advertisement
    // and the root, whose handlers read m_services, before that list is cleared. The bus
    // connection and the adapter's watch stay, so a later Initialize starts from the state already
    // known.
    EnsureStarted();
    m_wantAdvertising = false;
    if (m_adapter.Ready()) {
        if (m_advertisementRegistered)
            m_bus.Call(BluezAdapter::kService, m_adapter.Path(), kAdvertisingManager, "UnregisterAdvertisement",
                       g_variant_new("(o)", kAdvertisementPath), {});
        if (m_applicationRegistered)
            m_bus.Call(BluezAdapter::kService, m_adapter.Path(), kGattManager, "UnregisterApplication",
                       g_variant_new("(o)", kApplicationPath), {});
    }
    m_advertisementRegistered = false;
    m_applicationRegistered = false;
    if (!m_central.empty())
        CentralGone("the plugin shut down");
    m_advertisementObject.Release();
    m_rootObject.Release();
    m_services.clear();
    m_unpublished.clear();
    m_onWrite = nullptr;
    m_name.clear();
    // The plugin counts as initialized until this runs at the next pump, just before deinitialized
    // is called.
    Later([this, deinitialized] {
        m_initialized = false;
        if (deinitialized)
            deinitialized();
    });
}

void BluezBlePlugin::Pump()
{
    // The bus goes first, so a callback queued by a reply or signal runs within the same pump.
    m_bus.Pump();
    // Callbacks queued by a callback wait for the next pump.
    std::vector<std::function<void()>> due;
    // Swapped out because a callback may call Later, and adding to a vector while it is walked
    // would invalidate the loop.
    due.swap(m_due);
    for (auto& callback : due)
        callback();
}

} // namespace velquin::platform
