// One private connection to the D-Bus system bus (DBUS_SYSTEM_BUS_ADDRESS when set, as every
// D-Bus client does), through GDBus, for the BlueZ transports. Everything it calls back (method
// replies, calls on exported objects, signals) is delivered on the main thread from Pump(), which
// the owner calls once a frame: the connection's messages wait in a private main context until
// then. GDBus's own I/O thread only moves bytes; no callback runs on it.
//
// Callbacks are owned: an exported object and a signal subscription end with their handle, and a
// reply that arrives after the connection has gone is dropped, never delivered.
//
// Not a BlueZ client: it knows no org.bluez names. GVariant is used as it is (floating values are
// taken, as GDBus does).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

namespace velquin::platform {

class DbusConnection {
public:
    /// A reply: the result tuple (nullptr on failure), else the error's D-Bus name and message.
    struct Reply {
        GVariant* result { nullptr };
        std::string errorName;
        std::string error;
        bool Ok() const { return result != nullptr; }
    };
    using ReplyFn = std::function<void(const Reply& reply)>;
    /// A call on an exported object: answer it through `invocation` (taken by the return).
    using MethodFn = std::function<void(const std::string& method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation)>;
    /// The value of an exported property (a new or floating GVariant), or nullptr when unknown.
    using PropertyFn = std::function<GVariant*(const std::string& property)>;
    /// A signal: its object path, interface, member and parameters.
    using SignalFn = std::function<void(const std::string& path, const std::string& interface,
                                        const std::string& member, GVariant* parameters)>;

    /// Ends with its handle: an exported object, or a signal subscription.
    class Handle {
    public:
        Handle() = default;
        ~Handle() { Release(); }
        Handle(Handle&& other) noexcept { *this = std::move(other); }
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        bool Active() const { return m_connection != nullptr; }
        void Release();

    private:
        friend class DbusConnection;
        enum class Kind { Object,
                          Subscription };
        Handle(GDBusConnection* connection, Kind kind, guint id);
        GDBusConnection* m_connection { nullptr };
        Kind m_kind { Kind::Object };
        guint m_id { 0 };
    };

    DbusConnection();
    ~DbusConnection();
    DbusConnection(const DbusConnection&) = delete;
    DbusConnection& operator=(const DbusConnection&) = delete;

    /// Connects to the system bus; false with `error` set (naming the address) when it cannot.
    bool ConnectSystemBus(std::string* error);
    bool Connected() const { return m_connection != nullptr && !g_dbus_connection_is_closed(m_connection); }
    /// This connection's unique bus name (":1.42"), empty before it connected.
    std::string UniqueName() const;
    /// Delivers what has arrived (at most `limit` dispatches, so a flood waits for later frames).
    void Pump(int limit = 256);

    /// Calls `method`; `onReply` runs from a later Pump (a timeout of `timeoutMs` fails the call).
    void Call(const std::string& destination, const std::string& path, const std::string& interface,
              const std::string& method, GVariant* parameters, ReplyFn onReply, int timeoutMs = 25000);
    /// Sets property `name` of `interface` at `path` through org.freedesktop.DBus.Properties.
    void SetProperty(const std::string& destination, const std::string& path, const std::string& interface,
                     const std::string& name, GVariant* value, ReplyFn onReply);

    /// Exports `interface` (described by `introspectionXml`, one <node> with that interface) at
    /// `path`; an empty handle when it cannot (logged into `error`).
    Handle Export(const std::string& path, const std::string& introspectionXml, const std::string& interface,
                  MethodFn onCall, PropertyFn onGet, std::string* error);
    /// Subscribes to signals from `sender` of `interface`/`member` at object `path` (each empty:
    /// any).
    Handle Subscribe(const std::string& sender, const std::string& interface, const std::string& member,
                     const std::string& path, SignalFn onSignal);
    /// Emits a signal from `path`; false when not connected.
    bool Emit(const std::string& path, const std::string& interface, const std::string& member,
              GVariant* parameters);
    /// Emits org.freedesktop.DBus.Properties.PropertiesChanged for one property.
    bool EmitPropertyChanged(const std::string& path, const std::string& interface, const std::string& name,
                             GVariant* value);

    /// What a pending reply knows of its connection (internal).
    struct Shared;

private:
    void Close();

    GMainContext* m_context { nullptr };
    GDBusConnection* m_connection { nullptr };
    GCancellable* m_cancellable { nullptr };
    std::shared_ptr<Shared> m_shared;
};

} // namespace velquin::platform
