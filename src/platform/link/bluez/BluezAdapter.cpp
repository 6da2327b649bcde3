/*
 * Keeps a local picture of BlueZ's adapter and devices by taking one full snapshot and then
 * applying signals to it. Start subscribes first and fetches second; Fetch asks for the object
 * tree, TakeObjects rebuilds the picture from it, and AddInterfaces fills in one object, whether
 * it comes from the snapshot or from a signal. Changes to the adapter end in Changed, which
 * publishes the radio problem before it tells the owner, while a lost device goes straight to
 * m_onGone. A power request made before an adapter is known waits in m_wantPowered.
 */
#include "platform/link/bluez/BluezAdapter.h"

#include "platform/app/Log.h"

namespace velquin::platform {

namespace {

void Note(const std::string& text) { GetLog().Write("\nBlueZ: " + text); }
void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: BlueZ: " + text); }

// Gives an empty string for a missing value or one of another type, so a malformed property cannot
// trip GLib's type checks. The text is copied, since GLib's pointer lives only as long as the
// value.
std::string StringOf(GVariant* value)
{
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    return {};
}

bool BoolOf(GVariant* value, bool fallback)
{
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
        return g_variant_get_boolean(value);
    return fallback;
}

/// Calls `fn(name, value)` for each entry of an a{sv}.
template <typename Fn>
void EachProperty(GVariant* properties, Fn fn)
{
    GVariantIter iter;
    g_variant_iter_init(&iter, properties);
    const gchar* name = nullptr;
    GVariant* value = nullptr;
    // The name points into the dictionary and is copied for fn, while the value is a new reference
    // that is dropped after the call; fn must take its own reference to keep it.
    while (g_variant_iter_next(&iter, "{&sv}", &name, &value)) {
        fn(std::string(name), value);
        g_variant_unref(value);
    }
}

} // namespace

BluezAdapter::BluezAdapter(DbusConnection& bus) : m_bus(bus) { }

void BluezAdapter::Start(std::function<void()> onChange)
{
    m_onChange = std::move(onChange);
    if (!m_bus.Connected()) {
        SetState(State::NoStack, "the system bus is not reachable");
        return;
    }
    // The subscriptions come before Fetch, so a change that happens while the snapshot is on its
    // way is still heard.
    m_propertiesSignal =
        m_bus.Subscribe(kService, "org.freedesktop.DBus.Properties", "PropertiesChanged", "",
                        [this](const std::string& path, const std::string&, const std::string&, GVariant* parameters) {
                            OnPropertiesChanged(path, parameters);
                        });
    m_addedSignal = m_bus.Subscribe(
        kService, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", "/",
        [this](const std::string&, const std::string&, const std::string&, GVariant* parameters) {
            const gchar* path = nullptr;
            GVariant* interfaces = nullptr;
            g_variant_get(parameters, "(&o@a{sa{sv}})", &path, &interfaces);
            // Taken before AddInterfaces, so the note is written just when this signal brought the
            // adapter and not for each device that appears later.
            const bool hadAdapter = m_state == State::Ready;
            AddInterfaces(path, interfaces);
            g_variant_unref(interfaces);
            if (!hadAdapter && m_state == State::Ready)
                Note("adapter " + m_path + " appeared");
            Changed();
        });
    m_removedSignal = m_bus.Subscribe(
        kService, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", "/",
        [this](const std::string&, const std::string&, const std::string&, GVariant* parameters) {
            const gchar* path = nullptr;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(&o@as)", &path, &names);
            GVariantIter iter;
            g_variant_iter_init(&iter, names);
            const gchar* name = nullptr;
            while (g_variant_iter_next(&iter, "&s", &name)) {
                const std::string interface = name;
                // erase returns 0 for a device that was not in the map, so the owner hears only of
                // devices known here.
                if (interface == kDeviceInterface && m_devices.erase(path) && m_onGone)
                    m_onGone(path);
                if (interface == kAdapterInterface && m_path == path) {
                    m_path.clear();
                    m_offers.clear();
                    m_state = State::NoAdapter;
                    Note(std::string("the adapter ") + path + " went away");
                }
            }
            g_variant_unref(names);
            Changed();
        });
    m_ownerSignal = m_bus.Subscribe(
        "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        [this](const std::string&, const std::string&, const std::string&, GVariant* parameters) {
            const gchar* name = nullptr;
            const gchar* before = nullptr;
            const gchar* after = nullptr;
            g_variant_get(parameters, "(&s&s&s)", &name, &before, &after);
            // The bus sends this signal for other names too, and an empty new owner means the name
            // has been given up.
            if (std::string(name) != kService)
                return;
            m_owner = after;
            if (*after == '\0') {
                m_path.clear();
                m_offers.clear();
                m_devices.clear();
                SetState(State::NoStack, "BlueZ left the system bus");
            } else {
                Note("BlueZ is back on the system bus");
                Fetch();
            }
        });
    // The signal reports later changes of owner, so the present one has to be asked for. Until the
    // answer arrives m_owner is empty and FromBluez refuses callers.
    m_bus.Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
               g_variant_new("(s)", kService), [this](const DbusConnection::Reply& reply) {
                   const gchar* owner = nullptr;
                   if (reply.Ok()) {
                       g_variant_get(reply.result, "(&s)", &owner);
                       m_owner = owner;
                   }
               });
    Fetch();
}

bool BluezAdapter::FromBluez(GDBusMethodInvocation* invocation, const std::string& what) const
{
    // The bus fills in the sender's unique name, such as ":1.42", and not org.bluez, which is why
    // the comparison is with m_owner. On false the invocation has already been answered and the
    // caller must just return.
    const gchar* sender = g_dbus_method_invocation_get_sender(invocation);
    if (sender && !m_owner.empty() && m_owner == sender)
        return true;
    Warning(what + " from " + (sender ? sender : "an unnamed sender") +
            ", which is not BlueZ: refused (only BlueZ hands over the glass).");
    g_dbus_method_invocation_return_dbus_error(invocation, "org.bluez.Error.NotPermitted", "only BlueZ may call this");
    return false;
}

void BluezAdapter::Fetch()
{
    m_bus.Call(kService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
               [this](const DbusConnection::Reply& reply) {
                   if (!reply.Ok()) {
                       SetState(State::NoStack, reply.error);
                       return;
                   }
                   GVariant* objects = g_variant_get_child_value(reply.result, 0);
                   TakeObjects(objects);
                   g_variant_unref(objects);
               });
}

void BluezAdapter::TakeObjects(GVariant* objects)
{
    m_path.clear();
    m_offers.clear();
    m_devices.clear();
    // Ready is reached when AddInterfaces meets an adapter; if the walk ends without one, the
    // state is still Looking and becomes NoAdapter.
    m_state = State::Looking;
    GVariantIter iter;
    g_variant_iter_init(&iter, objects);
    const gchar* path = nullptr;
    GVariant* interfaces = nullptr;
    while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
        AddInterfaces(path, interfaces);
        g_variant_unref(interfaces);
    }
    if (m_state != State::Ready)
        m_state = State::NoAdapter;
    Changed();
}

void BluezAdapter::AddInterfaces(const std::string& path, GVariant* interfaces)
{
    GVariantIter iter;
    g_variant_iter_init(&iter, interfaces);
    const gchar* name = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "{&s@a{sv}}", &name, &properties)) {
        const std::string interface = name;
        // An empty m_path means no adapter is chosen yet, so the first one listed is kept and
        // further ones are passed over.
        if (interface == kAdapterInterface && m_path.empty()) {
            m_path = path;
            EachProperty(properties, [this](const std::string& key, GVariant* value) {
                if (key == "Powered")
                    m_powered = BoolOf(value, false);
                else if (key == "Alias")
                    m_alias = StringOf(value);
            });
            Note("using adapter " + m_path + (m_alias.empty() ? "" : " (" + m_alias + ")") +
                 (m_powered ? ", switched on" : ", switched off"));
            m_state = State::Ready;
        } else if (interface == kDeviceInterface) {
            Device& device = m_devices[path];
            EachProperty(properties, [&device](const std::string& key, GVariant* value) {
                if (key == "Address")
                    device.address = StringOf(value);
                else if (key == "Alias")
                    device.alias = StringOf(value);
                else if (key == "Connected")
                    device.connected = BoolOf(value, false);
            });
        }
        if (path == m_path)
            m_offers[interface] = true;
        g_variant_unref(properties);
    }
    // Sends a power request that came before the adapter. The wish is cleared first, so it is
    // acted on once: a stored 1 with the adapter off asks for on, while a stored 1 with it already
    // on sends nothing.
    if (m_state == State::Ready && m_wantPowered >= 0) {
        const bool on = m_wantPowered == 1;
        m_wantPowered = -1;
        if (on != m_powered)
            SetPowered(on);
    }
}

void BluezAdapter::OnPropertiesChanged(const std::string& path, GVariant* parameters)
{
    const gchar* name = nullptr;
    GVariant* changed = nullptr;
    // The list of invalidated property names is skipped by passing nullptr; name is borrowed from
    // parameters, while changed is a reference released at the end.
    g_variant_get(parameters, "(&s@a{sv}@as)", &name, &changed, nullptr);
    const std::string interface = name;
    if (interface == kAdapterInterface && path == m_path) {
        const bool was = m_powered;
        EachProperty(changed, [this](const std::string& key, GVariant* value) {
            if (key == "Powered")
                m_powered = BoolOf(value, m_powered);
            else if (key == "Alias")
                m_alias = StringOf(value);
        });
        if (was != m_powered)
            Note(std::string("adapter ") + m_path + (m_powered ? " switched on" : " switched off"));
        Changed();
    } else if (interface == kDeviceInterface) {
        // Creates an entry when the signal speaks of a device not seen before; connected then
        // starts as false, so such a device cannot be reported gone by its first signal.
        Device& device = m_devices[path];
        const bool was = device.connected;
        EachProperty(changed, [&device](const std::string& key, GVariant* value) {
            if (key == "Connected")
                device.connected = BoolOf(value, device.connected);
            else if (key == "Alias")
                device.alias = StringOf(value);
            else if (key == "Address")
                device.address = StringOf(value);
        });
        // Fires on the step from connected to not connected, so a repeated false, or a change of
        // the alias alone, says nothing.
        if (was && !device.connected && m_onGone)
            m_onGone(path);
    }
    g_variant_unref(changed);
}

bool BluezAdapter::Offers(const std::string& interface) const { return m_offers.count(interface) != 0; }

std::string BluezAdapter::DeviceLabel(const std::string& devicePath) const
{
    const auto found = m_devices.find(devicePath);
    if (found == m_devices.end() || (found->second.alias.empty() && found->second.address.empty()))
        return devicePath;
    // With alias "Glass" and address "AA:BB" the label is "Glass (AA:BB)"; an alias equal to the
    // address is not written twice.
    const Device& device = found->second;
    if (device.alias.empty() || device.alias == device.address)
        return device.address;
    return device.alias + " (" + device.address + ")";
}

void BluezAdapter::SetPowered(bool on)
{
    // Without an adapter the latest wish replaces an earlier one and waits for AddInterfaces.
    if (!Ready()) {
        m_wantPowered = on ? 1 : 0;
        return;
    }
    // m_powered is left alone here: it follows the PropertiesChanged signal, so it shows what
    // BlueZ did and not what was asked.
    m_bus.SetProperty(kService, m_path, kAdapterInterface, "Powered", g_variant_new_boolean(on),
                      [on](const DbusConnection::Reply& reply) {
                          if (!reply.Ok())
                              Warning(std::string("cannot switch the adapter ") + (on ? "on" : "off") + ": " +
                                      reply.error +
                                      (on ? " (is it blocked? try `rfkill unblock bluetooth`)" : ""));
                      });
}

void BluezAdapter::SetDiscoverable(bool on)
{
    // Unlike SetPowered, a request without an adapter is dropped and not remembered.
    if (!Ready())
        return;
    m_bus.SetProperty(kService, m_path, kAdapterInterface, "Discoverable", g_variant_new_boolean(on),
                      [on](const DbusConnection::Reply& reply) {
                          if (!reply.Ok())
                              Warning(std::string("cannot make the adapter ") + (on ? "discoverable" : "hidden") +
                                      ": " + reply.error);
                      });
}

void BluezAdapter::SetState(State state, const std::string& why)
{
    m_state = state;
    if (state == State::NoStack)
        Note("not available: " + why);
    Changed();
}

void BluezAdapter::Publish()
{
    RadioProblem problem = RadioProblem::None;
    if (m_state == State::NoStack)
        problem = RadioProblem::NoBluetoothStack;
    else if (m_state == State::NoAdapter)
        problem = RadioProblem::NoAdapter;
    else if (m_state == State::Ready && !m_powered)
        problem = RadioProblem::AdapterOff;
    SetRadioProblem(problem);
    // The problem is published each time, but the warning waits for a change: switched off twice
    // in a row warns once, while off, on and off again warns twice, since None is remembered too.
    if (problem == m_warned)
        return;
    m_warned = problem;
    switch (problem) {
    case RadioProblem::NoBluetoothStack:
        Warning("BlueZ does not answer on the system bus: the glass cannot connect. Start it (`systemctl start "
                "bluetooth`), or run with --bluetooth socket to use glass-sim.");
        break;
    case RadioProblem::NoAdapter:
        Warning("BlueZ lists no Bluetooth adapter: the glass cannot connect. Plug one in (`bluetoothctl list` "
                "shows them), or run with --bluetooth socket to use glass-sim.");
        break;
    case RadioProblem::AdapterOff:
        Warning("the Bluetooth adapter " + m_path + " is switched off: the glass cannot connect until it is on "
                                                    "(`bluetoothctl power on`).");
        break;
    case RadioProblem::None:
        break;
    }
}

void BluezAdapter::Changed()
{
    // Looking means BlueZ has not answered yet, so there is nothing to publish and the owner is
    // not told.
    if (m_state == State::Looking)
        return;
    Publish();
    if (m_onChange)
        m_onChange();
}

} // namespace velquin::platform
