/*
 * Wraps GDBus so that outgoing calls, exported objects and signal subscriptions report through one
 * GMainContext, which Pump iterates without blocking. Call, Export and Subscribe push that context
 * as the thread default while they register, and heap records (PendingCall, Exported, Subscriber)
 * carry the C++ handlers through GDBus's void pointers to the C callbacks. Pending calls share a
 * counter with the connection through a weak pointer, which is how Close knows what is still
 * outstanding. ConnectSystemBus has to succeed first: until then Export and Subscribe return an
 * empty handle, Emit returns false, and Call answers with a Disconnected error from a later Pump.
 */
#include "platform/link/bluez/DbusConnection.h"

#include <chrono>
#include <thread>
#include <utility>

namespace velquin::platform {

/// What a pending reply needs to know about its connection: whether it still lives.
struct DbusConnection::Shared {
    // Raised by Call for each request, also one made while disconnected, and lowered when its
    // reply is dispatched; Close waits on it.
    int inFlight { 0 };
};

namespace {

/// Makes `context` the thread's default while it lives: GDBus delivers what a call or a
/// registration made now asks for in the default context of that moment.
class ContextScope {
public:
    // Push and pop must pair on the same thread in reverse order, which the block scope of each
    // use guarantees.
    explicit ContextScope(GMainContext* context) : m_context(context) { g_main_context_push_thread_default(m_context); }
    ~ContextScope() { g_main_context_pop_thread_default(m_context); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    GMainContext* m_context;
};

// Handed to GLib as a raw pointer and deleted by the callback that consumes it. The weak pointer
// keeps an outstanding call from prolonging Shared, so a callback can tell that the connection has
// gone.
struct PendingCall {
    std::weak_ptr<DbusConnection::Shared> shared;
    DbusConnection::ReplyFn onReply;
};

struct Exported {
    DbusConnection::MethodFn onCall;
    DbusConnection::PropertyFn onGet;
    // Owned here because the interface description given to GDBus points into this node, so it has
    // to last as long as the export.
    GDBusNodeInfo* node { nullptr };
};

// Runs from the connection's context after the object is unregistered, so whatever the handlers
// captured can outlive Handle::Release until that context is next iterated.
void DeleteExported(gpointer data)
{
    auto* exported = static_cast<Exported*>(data);
    if (exported->node)
        g_dbus_node_info_unref(exported->node);
    delete exported;
}

void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    auto* exported = static_cast<Exported*>(data);
    if (exported->onCall) {
        // Copy: the handler may release its own export.
        auto onCall = exported->onCall;
        onCall(method, parameters, invocation);
    } else {
        // An export without a method handler still answers, or the caller would sit waiting until
        // its own timeout.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "no such method");
    }
}

// GDBus needs an error set whenever a getter returns null, so a missing handler and an unknown
// property both end in UNKNOWN_PROPERTY.
GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                        GError** error, gpointer data)
{
    auto* exported = static_cast<Exported*>(data);
    GVariant* value = exported->onGet ? exported->onGet(property) : nullptr;
    if (!value)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return value;
}

// The null third entry is the property setter: an export has a read handler but no write handler.
const GDBusInterfaceVTable kVTable { OnMethodCall, OnGetProperty, nullptr, { nullptr } };

struct Subscriber {
    DbusConnection::SignalFn onSignal;
};

void DeleteSubscriber(gpointer data) { delete static_cast<Subscriber*>(data); }

void OnSignal(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface, const gchar* member,
              GVariant* parameters, gpointer data)
{
    // Copied for the same reason as in OnMethodCall: a handler that drops its own subscription
    // must not lose the function it is running in.
    auto onSignal = static_cast<Subscriber*>(data)->onSignal;
    if (onSignal)
        onSignal(path ? path : "", interface ? interface : "", member ? member : "", parameters);
}

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

} // namespace

// Takes its own reference, so Release still has a valid GDBusConnection if the handle outlives the
// DbusConnection that made it.
DbusConnection::Handle::Handle(GDBusConnection* connection, Kind kind, guint id)
    : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))), m_kind(kind), m_id(id)
{
}

DbusConnection::Handle& DbusConnection::Handle::operator=(Handle&& other) noexcept
{
    // Releasing first ends whatever this handle held before; on a self-move that would destroy the
    // very registration being kept, hence the check.
    if (this != &other) {
        Release();
        m_connection = std::exchange(other.m_connection, nullptr);
        m_kind = other.m_kind;
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void DbusConnection::Handle::Release()
{
    // A null connection marks an empty, moved-from or already released handle, so repeated calls
    // and the destructor do nothing.
    if (!m_connection)
        return;
    if (m_kind == Kind::Object)
        g_dbus_connection_unregister_object(m_connection, m_id);
    else
        g_dbus_connection_signal_unsubscribe(m_connection, m_id);
    g_object_unref(m_connection);
    m_connection = nullptr;
    m_id = 0;
}

DbusConnection::DbusConnection()
    : m_context(g_main_context_new()), m_cancellable(g_cancellable_new()), m_shared(std::make_shared<Shared>())
{
}

DbusConnection::~DbusConnection()
{
    // Must come first, since closing still uses both the cancellable and the context released
    // below.
    Close();
    g_object_unref(m_cancellable);
    g_main_context_unref(m_context);
}

void DbusConnection::Close()
{
    // One cancellable is shared by the calls made through Call, so this ends them together. The
    // flush and close below pass none, or they would be cancelled too.
    g_cancellable_cancel(m_cancellable);
    if (m_connection) {
        ContextScope scope(m_context);
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr); // last calls (unregistering) go out
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    }
    // Cancelled calls still report back (dropped, since m_shared goes below), and exported
    // objects free their handlers from this context: let both run, briefly.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Cancellations arrive by way of GDBus's own thread, so an empty context does not mean they
    // are done: sleep 1 ms and look again, for 500 ms at most.
    while (m_shared->inFlight > 0 && std::chrono::steady_clock::now() < until) {
        if (!g_main_context_iteration(m_context, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (g_main_context_iteration(m_context, FALSE)) { }
    // From here on a late callback finds its weak pointer expired and only frees its own data.
    m_shared.reset();
    if (m_connection) {
        g_object_unref(m_connection);
        m_connection = nullptr;
    }
}

bool DbusConnection::ConnectSystemBus(std::string* error)
{
    ContextScope scope(m_context);
    GError* failure = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &failure);
    if (!address) {
        if (error)
            *error = std::string("no system bus address: ") + failure->message;
        g_error_free(failure);
        return false;
    }
    // A connection of our own (not GLib's shared one): it closes with this object.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    m_connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &failure);
    if (!m_connection) {
        if (error)
            *error = std::string("cannot reach the system bus at ") + address + ": " + failure->message;
        g_error_free(failure);
        g_free(address);
        return false;
    }
    g_free(address);
    // With exit-on-close set, GDBus would end the process when the bus goes away; here Connected()
    // just turns false.
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    return true;
}

std::string DbusConnection::UniqueName() const
{
    const gchar* name = m_connection ? g_dbus_connection_get_unique_name(m_connection) : nullptr;
    return name ? name : "";
}

void DbusConnection::Pump(int limit)
{
    // FALSE keeps an iteration from blocking, and the loop stops early once nothing is ready.
    for (int i = 0; i < limit && g_main_context_iteration(m_context, FALSE); ++i) { }
}

void DbusConnection::Call(const std::string& destination, const std::string& path, const std::string& interface,
                          const std::string& method, GVariant* parameters, ReplyFn onReply, int timeoutMs)
{
    if (!Connected()) {
        // Sinking and then dropping the reference frees a floating value, so callers can build
        // parameters inline without checking the connection.
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        // Reported on the next pump, like every reply.
        auto* pending = new PendingCall { m_shared, std::move(onReply) };
        ++m_shared->inFlight;
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                auto* call = static_cast<PendingCall*>(data);
                if (auto shared = call->shared.lock()) {
                    // Counted off before the handler runs, so a handler that closes the connection
                    // does not make Close wait for the call it is inside.
                    --shared->inFlight;
                    if (call->onReply)
                        call->onReply(Reply { nullptr, "org.freedesktop.DBus.Error.Disconnected",
                                              "not connected to the system bus" });
                }
                delete call;
                return G_SOURCE_REMOVE;
            },
            pending, nullptr);
        // Attached to the context explicitly, so this path needs no ContextScope.
        g_source_attach(idle, m_context);
        g_source_unref(idle);
        return;
    }
    ContextScope scope(m_context);
    auto* pending = new PendingCall { m_shared, std::move(onReply) };
    ++m_shared->inFlight;
    g_dbus_connection_call(
        m_connection, OrNull(destination), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, m_cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<PendingCall*>(data);
            GError* failure = nullptr;
            GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
            if (auto shared = call->shared.lock()) {
                --shared->inFlight;
                Reply reply;
                reply.result = value;
                if (failure) {
                    // Read before stripping, because the name may exist only as a message prefix:
                    // "GDBus.Error:org.example.Failed: busy" gives the name org.example.Failed and
                    // the text "busy". Local failures such as a cancellation have no remote name
                    // and leave errorName empty.
                    gchar* remote = g_dbus_error_get_remote_error(failure);
                    reply.errorName = remote ? remote : "";
                    g_free(remote);
                    g_dbus_error_strip_remote_error(failure);
                    reply.error = failure->message;
                }
                if (call->onReply)
                    call->onReply(reply);
            }
            // The result is released once onReply returns, so a handler that wants to keep it must
            // take its own reference.
            if (value)
                g_variant_unref(value);
            if (failure)
                g_error_free(failure);
            delete call;
        },
        pending);
}

void DbusConnection::SetProperty(const std::string& destination, const std::string& path,
                                 const std::string& interface, const std::string& name, GVariant* value,
                                 ReplyFn onReply)
{
    // The "v" in the format boxes the value in a variant, as Set requires; callers pass it
    // unboxed.
    Call(destination, path, "org.freedesktop.DBus.Properties", "Set",
         g_variant_new("(ssv)", interface.c_str(), name.c_str(), value), std::move(onReply));
}

DbusConnection::Handle DbusConnection::Export(const std::string& path, const std::string& introspectionXml,
                                              const std::string& interface, MethodFn onCall, PropertyFn onGet,
                                              std::string* error)
{
    if (!Connected()) {
        if (error)
            *error = "not connected to the system bus";
        return {};
    }
    GError* failure = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspectionXml.c_str(), &failure);
    if (!node) {
        if (error)
            *error = std::string("bad description of ") + interface + ": " + failure->message;
        g_error_free(failure);
        return {};
    }
    // Points into node and is not a separate reference, so only node is released on failure.
    GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(node, interface.c_str());
    if (!info) {
        if (error)
            *error = "the description does not name " + interface;
        g_dbus_node_info_unref(node);
        return {};
    }
    ContextScope scope(m_context);
    auto* exported = new Exported { std::move(onCall), std::move(onGet), node };
    const guint id = g_dbus_connection_register_object(m_connection, path.c_str(), info, &kVTable, exported,
                                                       DeleteExported, &failure);
    if (id == 0) {
        if (error)
            *error = "cannot export " + interface + " at " + path + ": " + failure->message;
        g_error_free(failure);
        return {};
    }
    return Handle(m_connection, Handle::Kind::Object, id);
}

DbusConnection::Handle DbusConnection::Subscribe(const std::string& sender, const std::string& interface,
                                                 const std::string& member, const std::string& path,
                                                 SignalFn onSignal)
{
    if (!Connected())
        return {};
    ContextScope scope(m_context);
    // Empty filters become null, which GDBus treats as matching anything.
    const guint id = g_dbus_connection_signal_subscribe(
        m_connection, OrNull(sender), OrNull(interface), OrNull(member), OrNull(path), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, new Subscriber { std::move(onSignal) }, DeleteSubscriber);
    return Handle(m_connection, Handle::Kind::Subscription, id);
}

bool DbusConnection::Emit(const std::string& path, const std::string& interface, const std::string& member,
                          GVariant* parameters)
{
    if (!Connected()) {
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        return false;
    }
    // The null destination broadcasts the signal. True means it was accepted for sending, not that
    // anyone received it.
    return g_dbus_connection_emit_signal(m_connection, nullptr, path.c_str(), interface.c_str(), member.c_str(),
                                         parameters, nullptr);
}

bool DbusConnection::EmitPropertyChanged(const std::string& path, const std::string& interface,
                                         const std::string& name, GVariant* value)
{
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", name.c_str(), value);
    // For a property P the body is (interface, {P: value}, []); the null stands for the empty list
    // of invalidated names.
    return Emit(path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                g_variant_new("(sa{sv}as)", interface.c_str(), &changed, nullptr));
}

} // namespace velquin::platform
