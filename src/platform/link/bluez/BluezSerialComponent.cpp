/*
 * Carries a serial link with one glass at a time over BlueZ, by exporting a Profile1 object on the
 * system bus and registering it as a serial-port profile. The app's operations first go through
 * EnsureStarted, which hooks Pump into the engine and, once, connects the bus and starts the
 * adapter. BlueZ hands over an accepted connection as a file descriptor in NewConnection;
 * TakeConnection wraps it in a LineSocket and gives it to m_link. Events for the app are queued on
 * m_link and delivered from Pump, so listeners are not called from inside an operation.
 * m_registering and m_registered track the profile, and a glass is accepted only while
 * m_registered is set.
 */
#include "platform/link/bluez/BluezSerialComponent.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace velquin::platform {

namespace {

constexpr const char* kConnected = "STATE_CONNECTED";
constexpr const char* kConnecting = "STATE_CONNECTING";
constexpr const char* kUnableToConnect = "UNABLE TO CONNECT";
constexpr const char* kProfileManager = "org.bluez.ProfileManager1";

// The signatures here must agree with the g_variant_get formats in OnProfileCall and
// TakeConnection. An argument of type h is an index into the descriptor list sent with the
// message, not a descriptor itself.
constexpr const char* kProfileXml = R"(<node>
  <interface name="org.bluez.Profile1">
    <method name="Release"/>
    <method name="NewConnection">
      <arg name="device" type="o" direction="in"/>
      <arg name="fd" type="h" direction="in"/>
      <arg name="fd_properties" type="a{sv}" direction="in"/>
    </method>
    <method name="RequestDisconnection">
      <arg name="device" type="o" direction="in"/>
    </method>
  </interface>
</node>)";

void Note(const std::string& text) { GetLog().Write("\nSerial: " + text); }
void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: Serial: " + text); }

} // namespace

BluezSerialComponent::BluezSerialComponent() : m_adapter(m_bus) { }

// The call has no reply handler, since a handler using this object could run after it is gone.
BluezSerialComponent::~BluezSerialComponent()
{
    // The profile goes with us; BlueZ is told so it stops handing glasses to a dead object.
    if (m_registered && m_bus.Connected())
        m_bus.Call(BluezAdapter::kService, "/org/bluez", kProfileManager, "UnregisterProfile",
                   g_variant_new("(o)", kProfilePath), {});
}

std::shared_ptr<BluezSerialComponent> BluezSerialComponent::Install()
{
    auto component = std::make_shared<BluezSerialComponent>();
    SerialComponent::SetCurrent(component);
    return component;
}

// Cheap to call repeatedly: the pump hook is checked each time, while the bus and adapter are set
// up only once.
void BluezSerialComponent::EnsureStarted()
{
    // After Engine::Reset the handle is stale: register with the new engine.
    if (!m_pump.Active())
        m_pump = Engine::Get().AddPump([this] { Pump(); });
    if (m_started)
        return;
    // Set before the work below, because the adapter callback can call EnsureDiscoverable, which
    // enters this method again. It also means that a failed bus connection is reported once and
    // not tried again by later operations.
    m_started = true;
    std::string error;
    if (!m_bus.ConnectSystemBus(&error))
        Warning(error);
    // Compares paths so that another device going away does not end the current glass's link.
    m_adapter.OnDeviceGone([this](const std::string& devicePath) {
        if (devicePath == m_link.Glass())
            m_link.EndedByGlass("its device is no longer connected");
    });
    m_adapter.Start([this] {
        if (m_wantProfile && m_adapter.Powered()) {
            // Cleared before the call because EnsureDiscoverable may set it again. If the adapter
            // is off, the flag stays set, and a later callback can still serve the request.
            m_wantProfile = false;
            EnsureDiscoverable();
        }
    });
}

void BluezSerialComponent::StartFun() { EnsureStarted(); }

bool BluezSerialComponent::IsConnected()
{
    EnsureStarted();
    return m_link.IsOpen();
}

bool BluezSerialComponent::IsEnabled()
{
    EnsureStarted();
    return m_adapter.Powered();
}

std::string BluezSerialComponent::BluetoothEnable()
{
    EnsureStarted();
    if (m_adapter.Powered())
        return "Bluetooth already on";
    m_adapter.SetPowered(true);
    return "Bluetooth switching on";
}

std::string BluezSerialComponent::DisableBluetooth()
{
    EnsureStarted();
    // Cancels a request still waiting for BlueZ; otherwise the adapter callback could register the
    // profile after the app had switched Bluetooth off.
    m_wantProfile = false;
    m_link.Drop("Bluetooth was switched off on this side");
    m_adapter.SetPowered(false);
    return "Bluetooth switching off";
}

// Makes the phone discoverable and registers the profile, answering with a text at once.
// "discoverable" means that the registration was sent: m_registered becomes true only when BlueZ's
// reply arrives, and a refusal shows up as a warning in the log.
std::string BluezSerialComponent::EnsureDiscoverable()
{
    EnsureStarted();
    switch (m_adapter.GetState()) {
    case BluezAdapter::State::Looking:
        m_wantProfile = true; // once BlueZ has answered
        return "waiting for BlueZ";
    case BluezAdapter::State::NoStack:
    case BluezAdapter::State::NoAdapter:
        Warning("ensureDiscoverable: no Bluetooth adapter to listen on; the glass cannot connect.");
        return "not discoverable";
    case BluezAdapter::State::Ready:
        break;
    }
    if (!m_adapter.Powered()) {
        Warning("ensureDiscoverable with the adapter off: not listening; switch it on first.");
        return "Bluetooth off";
    }
    // Comes before the registration check, so a repeated call renews discoverability even when the
    // profile is already registered.
    m_adapter.SetDiscoverable(true);
    if (m_registered || m_registering)
        return "already discoverable";
    // The exported object outlives Unregister and Release, so a later registration reuses it. It
    // must exist before RegisterProfile names its path to BlueZ.
    if (!m_profileObject.Active()) {
        std::string error;
        m_profileObject = m_bus.Export(
            kProfilePath, kProfileXml, "org.bluez.Profile1",
            [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                OnProfileCall(method, parameters, invocation);
            },
            {}, &error);
        if (!m_profileObject.Active()) {
            Warning(error);
            return "not discoverable";
        }
    }
    // Building the call's parameters from &options consumes the builder, so it needs no clearing
    // afterwards.
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "Name", g_variant_new_string("Kelvo Companion serial port"));
    g_variant_builder_add(&options, "{sv}", "AutoConnect", g_variant_new_boolean(FALSE));
    // Keeps a second call from registering the same path while the first reply is outstanding.
    m_registering = true;
    m_bus.Call(BluezAdapter::kService, "/org/bluez", kProfileManager, "RegisterProfile",
               g_variant_new("(osa{sv})", kProfilePath, kSerialPortUuid, &options),
               [this](const DbusConnection::Reply& reply) {
                   m_registering = false;
                   // On a refusal both flags are false, so the next EnsureDiscoverable tries
                   // again.
                   if (!reply.Ok()) {
                       Warning("BlueZ refused the serial-port profile: " + reply.error +
                               ". The glass cannot connect; is the app allowed to register profiles (see README)?");
                       return;
                   }
                   m_registered = true;
                   Note("discoverable: the serial-port profile is registered on " + m_adapter.Path());
               });
    return "discoverable";
}

void BluezSerialComponent::StopThread()
{
    EnsureStarted();
    m_wantProfile = false;
    m_link.Drop("the link was stopped on this side");
    Unregister();
}

void BluezSerialComponent::Unregister()
{
    if (!m_registered && !m_registering)
        return;
    // Cleared without waiting for the reply, so a NewConnection that arrives in the meantime is
    // refused by TakeConnection.
    m_registered = false;
    m_registering = false;
    m_bus.Call(BluezAdapter::kService, "/org/bluez", kProfileManager, "UnregisterProfile",
               g_variant_new("(o)", kProfilePath), [](const DbusConnection::Reply& reply) {
                   if (!reply.Ok())
                       Warning("BlueZ did not unregister the serial-port profile: " + reply.error);
               });
    m_adapter.SetDiscoverable(false);
    Note("no longer discoverable");
}

void BluezSerialComponent::OnProfileCall(const std::string& method, GVariant* parameters,
                                         GDBusMethodInvocation* invocation)
{
    // Nothing below runs unless FromBluez accepts the caller. Each branch after it must answer the
    // invocation exactly once.
    if (!m_adapter.FromBluez(invocation, "Profile1." + method))
        return;
    if (method == "NewConnection") {
        TakeConnection(parameters, invocation);
        return;
    }
    if (method == "RequestDisconnection") {
        const gchar* device = nullptr;
        g_variant_get(parameters, "(&o)", &device);
        // A request about a device other than the current glass is still answered, but leaves the
        // link alone.
        if (device == m_link.Glass())
            m_link.EndedByGlass("BlueZ ended the link");
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    if (method == "Release") {
        // BlueZ has already dropped the profile, so no UnregisterProfile is sent. With both flags
        // cleared, the next EnsureDiscoverable registers again.
        m_registered = false;
        m_registering = false;
        m_link.EndedByGlass("BlueZ released the profile");
        Warning("BlueZ released the serial-port profile: the glass cannot connect until the phone is "
                "discoverable again.");
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "no such method");
}

// Takes over the descriptor BlueZ passed, or refuses it with a D-Bus error. The descriptor is
// checked first, then the registration, then whether the link is free.
void BluezSerialComponent::TakeConnection(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    const gchar* device = nullptr;
    gint32 index = -1;
    // The null pointer skips the fd_properties dictionary, which is not used.
    g_variant_get(parameters, "(&oh@a{sv})", &device, &index, nullptr);
    GDBusMessage* message = g_dbus_method_invocation_get_message(invocation);
    GUnixFDList* fds = g_dbus_message_get_unix_fd_list(message);
    GError* failure = nullptr;
    // g_unix_fd_list_get returns a duplicate that belongs to this method, which is why the
    // refusals below close it. Without a list, failure stays null and the warning uses its
    // fallback text.
    const int fd = fds ? g_unix_fd_list_get(fds, index, &failure) : -1;
    const std::string label = m_adapter.DeviceLabel(device);
    if (fd < 0) {
        Warning("BlueZ handed over the glass " + label + " without a connection: " +
                (failure ? failure->message : "no file descriptor") + ". Skipped.");
        if (failure)
            g_error_free(failure);
        g_dbus_method_invocation_return_dbus_error(invocation, "org.bluez.Error.InvalidArguments",
                                                   "no file descriptor");
        return;
    }
    if (!m_registered) {
        ::close(fd);
        Warning("refused the glass " + label + ": the phone is not discoverable.");
        g_dbus_method_invocation_return_dbus_error(invocation, "org.bluez.Error.Rejected", "not discoverable");
        return;
    }
    // The glass came back before its old link's end was read: that one is over.
    m_link.EndIfHungUp();
    if (!m_link.IsClosed()) {
        ::close(fd);
        Warning("refused a second glass from " + label + ": the glass from " + m_link.Connection().PeerName() +
                " is connected.");
        g_dbus_method_invocation_return_dbus_error(invocation, "org.bluez.Error.Rejected",
                                                   "another glass is connected");
        return;
    }
    // From here the descriptor belongs to the socket and must not be closed in this method.
    m_link.Take(LineSocket(fd, label), device);
    Note("glass connected from " + label);
    m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::string BluezSerialComponent::SendMessage(const std::string& line)
{
    EnsureStarted();
    return m_link.Send(line);
}

std::string BluezSerialComponent::ScanDevice()
{
    EnsureStarted();
    if (!m_adapter.Powered())
        return "Bluetooth off";
    // The devices BlueZ knows (paired or seen lately); a scan of the air is bluetoothctl's job.
    std::size_t found = 0;
    // An entry is the alias and the address: alias "Hall" with address X gives "Hall X". Without
    // an alias it becomes "X X", which Connect still resolves, as it reads only the last word.
    for (const auto& [path, device] : m_adapter.Devices()) {
        if (device.address.empty())
            continue;
        ++found;
        m_link.Queue([entry = (device.alias.empty() ? device.address : device.alias) + " " + device.address](
                         SerialListener& listener) { listener.FoundDeviceEvent(entry); });
    }
    // An empty result is reported as its own event, and the finish event follows in either case.
    if (found == 0)
        m_link.Queue([](SerialListener& listener) { listener.FoundZeroDeviceEvent(); });
    m_link.Queue([](SerialListener& listener) { listener.ScanFinishEvent(); });
    return "scanning";
}

void BluezSerialComponent::Connect(const std::string& device)
{
    EnsureStarted();
    // A scan entry is "Name ADDRESS"; the address is its last word.
    const std::size_t space = device.rfind(' ');
    // For "My Glass X" the last space is at 8, so the address is "X"; names may therefore contain
    // spaces. Text without a space is taken whole as the address.
    const std::string address = space == std::string::npos ? device : device.substr(space + 1);
    std::string devicePath;
    for (const auto& [path, known] : m_adapter.Devices())
        if (known.address == address)
            devicePath = path;
    // The profile must be registered first, because the connection comes back through it. The
    // three failures end in the same event and differ only in the warning.
    if (devicePath.empty() || !m_adapter.Powered() || !m_registered) {
        Warning("Connect to '" + device + "': " +
                (devicePath.empty() ? std::string("BlueZ knows no device ") + address
                                    : std::string("the phone is not discoverable (press connect first)")) +
                ".");
        m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
        return;
    }
    m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnecting); });
    // BlueZ answers through NewConnection when the link is up.
    m_bus.Call(BluezAdapter::kService, devicePath, BluezAdapter::kDeviceInterface, "ConnectProfile",
               g_variant_new("(s)", kSerialPortUuid), [this, device](const DbusConnection::Reply& reply) {
                   // Success reports nothing here; the connected state is queued by TakeConnection
                   // once the descriptor has arrived.
                   if (reply.Ok())
                       return;
                   Warning("Connect to '" + device + "': " + reply.error);
                   m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
               });
}

std::string BluezSerialComponent::GetDeviceConnectedName()
{
    EnsureStarted();
    return m_link.IsOpen() ? m_adapter.DeviceLabel(m_link.Glass()) : std::string {};
}

std::string BluezSerialComponent::DeviceName()
{
    EnsureStarted();
    return m_adapter.Alias();
}

void BluezSerialComponent::ShowMessage(const std::string& message)
{
    EnsureStarted();
    Note("showMessage: " + message);
}

// Runs the bus first, so replies and profile calls handled in this pass can have their events
// delivered in the same pass. The second delivery does the same for whatever was queued while
// reading.
void BluezSerialComponent::Pump()
{
    m_bus.Pump();
    m_link.DeliverQueued(); // what operations and D-Bus calls since the last pass asked to report
    m_link.Read();
    m_link.DeliverQueued();
}

} // namespace velquin::platform
