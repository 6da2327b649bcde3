/*
 * Starts a Python helper that runs a private D-Bus bus, and lets a test call objects on it and
 * listen to their signals. The constructor learns the bus address from the helper's output, points
 * DBUS_SYSTEM_BUS_ADDRESS at it and opens the test's own connection, so the object has to exist
 * before the app looks up the system bus. Replies and signals land on a private GLib context that
 * Pump and CallAt turn; Call, Do and CallsOn are thin layers over CallAt. A failed start leaves
 * its reason in m_problem and no connection, and calls then fail without blocking.
 */
#include "support/BluezMockBus.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gunixfdlist.h>

#include "support/TestEngine.h"

extern char** environ;

namespace velquin::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3"; // the Debian one, which has python3-dbusmock
// Bounds both the helper's start and each D-Bus call.
constexpr double kWaitSeconds = 20;

// The script is found relative to the test data folder: with "/src/tests/data" the parent is
// "/src/tests", which gives "/src/tests/link/bluez/bluez_mock_bus.py".
std::filesystem::path HelperPath()
{
    return std::filesystem::path(VELQUIN_TEST_DATA).parent_path() / "link" / "bluez" / "bluez_mock_bus.py";
}

/// Reads the helper's output until its "address=" line, at most kWaitSeconds.
std::string ReadAddress(int fd, std::string& problem)
{
    // Gathers all output so far, since the address line may arrive split over several reads; on
    // failure it also goes into the problem text.
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready { fd, POLLIN, 0 };
        // A poll that times out after 100 ms or is interrupted goes round again, so the deadline
        // is checked even when the helper prints nothing.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of file means the helper closed its output, normally by ending, so there is no point
        // in waiting out the 20 seconds.
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
        const std::size_t start = seen.find("address=");
        // The line counts once its newline is there; a half-received address is never returned.
        // For "address=unix:path=/tmp/b\n" start is 0 and end is 24, so the 24 - 0 - 8 = 16
        // characters after the "=" come back.
        const std::size_t end = start == std::string::npos ? start : seen.find('\n', start);
        if (end != std::string::npos)
            return seen.substr(start + 8, end - start - 8);
    }
    problem = "the mock bus did not start (is python3-dbusmock installed? scripts/setup installs it): " + seen;
    return {};
}

} // namespace

BluezMockBus::BluezMockBus(Stack stack)
{
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps these ends out of every program this process starts. If a child held a
    // copy of toChild[1], closing m_stdin would not give the helper its end of file.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        m_problem = "no pipes";
        return;
    }
    const std::string helper = HelperPath().string();
    std::vector<std::string> args { kPython, helper };
    if (stack == Stack::None)
        args.emplace_back("--no-bluez");
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change between here and the spawn.
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 do not carry the close-on-exec flag, so the helper keeps just
    // these two ends, as its standard input and output. Its standard error stays that of the test.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // Held open for the object's whole life: the helper ends when this end closes.
    m_stdin = toChild[1];
    if (spawned != 0) {
        // The destructor waits for a pid above 0, so a failed spawn must leave -1 here.
        m_pid = -1;
        m_problem = std::string("cannot start ") + kPython;
        ::close(fromChild[0]);
        return;
    }
    m_address = ReadAddress(fromChild[0], m_problem);
    ::close(fromChild[0]);
    if (m_address.empty())
        return;
    // The old value is kept for the destructor, with a flag of its own because a variable that is
    // set but empty must also come back.
    if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        m_hadAddress = true;
        m_previousAddress = previous;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);

    // GDBus delivers to the context that is the thread's default at the time of a call. A context
    // of its own keeps the test's replies and signals apart from whatever else runs on the default
    // one.
    m_context = g_main_context_new();
    g_main_context_push_thread_default(m_context);
    GError* failure = nullptr;
    // MESSAGE_BUS_CONNECTION makes GDBus send the Hello message that gives the connection its name
    // on the bus; a bus does not route calls for a client that has not sent it.
    m_connection = g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    g_main_context_pop_thread_default(m_context);
    if (!m_connection) {
        m_problem = std::string("cannot reach the mock bus: ") + failure->message;
        g_error_free(failure);
    }
}

BluezMockBus::~BluezMockBus()
{
    // The order matters: the subscription holds a pointer to this object, so it ends before the
    // connection closes, and the context is then drained of queued callbacks before it is
    // released.
    if (m_connection) {
        if (m_subscription)
            g_dbus_connection_signal_unsubscribe(m_connection, m_subscription);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
    if (m_context) {
        while (g_main_context_iteration(m_context, FALSE)) { }
        g_main_context_unref(m_context);
    }
    if (m_stdin >= 0)
        ::close(m_stdin); // the helper takes the bus and the mock down
    if (m_pid > 0) {
        int status = 0;
        // Gives the helper ten seconds to end by itself, polling every 10 ms, and then kills it.
        // Either way it is reaped, so no zombie stays behind.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A non-empty m_address marks that the constructor got as far as changing the variable. After
    // an earlier failure the environment was not touched and stays as it is.
    if (m_hadAddress)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress.c_str(), 1);
    else if (!m_address.empty())
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

GVariant* BluezMockBus::Call(TestEngine& t, const std::string& interface, const std::string& method,
                             GVariant* parameters, std::string* error, GUnixFDList* fds)
{
    return CallAt(t, "org.bluez", "/", interface, method, parameters, error, fds);
}

GVariant* BluezMockBus::CallAt(TestEngine& t, const std::string& destination, const std::string& path,
                               const std::string& interface, const std::string& method, GVariant* parameters,
                               std::string* error, GUnixFDList* fds)
{
    // A real call would consume a floating `parameters`, so this path sinks and frees it too; the
    // caller need not care which way the call went.
    if (!m_connection) {
        if (error)
            *error = "no mock bus: " + m_problem;
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    // Lives on this stack frame while the callback writes to it, so the function must not return
    // before `done` is set.
    struct Outcome {
        bool done { false };
        GVariant* reply { nullptr };
        std::string error;
    } outcome;
    // Pushed just while the call is issued: that fixes where the reply is delivered, and the
    // callback then runs when Pump turns m_context.
    g_main_context_push_thread_default(m_context);
    g_dbus_connection_call_with_unix_fd_list(
        m_connection, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kWaitSeconds * 1000), fds, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            GError* failure = nullptr;
            out->reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), nullptr, result,
                                                                         &failure);
            if (failure) {
                // Takes off the prefix GDBus adds, so "GDBus.Error:org.bluez.Error.Failed: busy"
                // becomes "busy" and tests can compare the plain text.
                g_dbus_error_strip_remote_error(failure);
                out->error = failure->message;
                g_error_free(failure);
            }
            out->done = true;
        },
        &outcome);
    g_main_context_pop_thread_default(m_context);
    // Five seconds beyond the call's own timeout of 20,000 ms, so a call nobody answers normally
    // ends here with a timeout error, with frames running up to then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitSeconds + 5);
    while (!outcome.done && std::chrono::steady_clock::now() < deadline) {
        t.Frame();
        Pump();
        if (!outcome.done)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!outcome.done) {
        // The reply callback still points at `outcome`: wait for it (the call times out first).
        while (!outcome.done)
            g_main_context_iteration(m_context, TRUE);
    }
    // Written on success too, where it becomes empty, so an old text in the caller's string does
    // not survive.
    if (error)
        *error = outcome.error;
    return outcome.reply;
}

bool BluezMockBus::Do(TestEngine& t, const std::string& method, GVariant* parameters, std::string* error)
{
    GVariant* reply = Call(t, kTestInterface, method, parameters, error);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

std::vector<std::string> BluezMockBus::CallsOn(TestEngine& t, const std::string& path)
{
    std::vector<std::string> calls;
    // The path has to be a well-formed object path, as the "o" format demands. No error is asked
    // for, so an empty result can also mean that the call failed.
    GVariant* reply = Call(t, kTestInterface, "CallsOn", g_variant_new("(o)", path.c_str()));
    if (!reply)
        return calls;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* call = nullptr;
    // "&s" borrows each string from the reply, so it is copied into the list before the reply is
    // released.
    while (g_variant_iter_next(iter, "&s", &call))
        calls.emplace_back(call);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return calls;
}

// Does nothing without a connection. Signals sent before the subscription are not collected, so
// call it before the action that notifies; values then appear in Notified() as Pump or a waiting
// call turns the context.
void BluezMockBus::WatchValues(const std::string& sender, const std::string& path)
{
    if (!m_connection)
        return;
    g_main_context_push_thread_default(m_context);
    m_subscription = g_dbus_connection_signal_subscribe(
        m_connection, sender.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
            GVariant* changed = nullptr;
            // The null pointers skip the interface name and the list of invalidated properties.
            // "@" hands out a new reference to the dictionary, which has to be released below.
            g_variant_get(parameters, "(&s@a{sv}@as)", nullptr, &changed, nullptr);
            // Yields null when Value is missing or is not a byte array, so changes of other
            // properties are passed over.
            if (GVariant* value = g_variant_lookup_value(changed, "Value", G_VARIANT_TYPE_BYTESTRING)) {
                gsize size = 0;
                const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value, &size, 1));
                // The explicit size keeps zero bytes: the three bytes 4f 00 4b become a string of
                // three characters, not one.
                static_cast<BluezMockBus*>(data)->m_notified.emplace_back(bytes, size);
                g_variant_unref(value);
            }
            g_variant_unref(changed);
        },
        this, nullptr);
    g_main_context_pop_thread_default(m_context);
}

// Dispatches until nothing is ready and never blocks, so it can be called in each round of a
// waiting loop.
void BluezMockBus::Pump()
{
    if (m_context)
        while (g_main_context_iteration(m_context, FALSE)) { }
}

} // namespace velquin::testing
