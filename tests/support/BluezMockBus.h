// A private D-Bus system bus for one test, with BlueZ played by python-dbusmock
// (tests/link/bluez/bluez_mock_bus.py, run by the Debian python), and the test's own connection
// to it. While it lives DBUS_SYSTEM_BUS_ADDRESS names that bus, so the app's BlueZ transports
// talk to the mock; its destructor takes the bus down (the helper also ends when the test
// process does, since it waits on a pipe the test holds).
//
// Calls go to the mock's "/" object; while one waits, the test engine runs frames, because the
// mock may call into the app (handing over a glass), which answers from its frame pump.
//
// Not a BlueZ client for the app: the app has its own connection, as it would in production.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <gio/gio.h>

namespace velquin::testing {

class TestEngine;

class BluezMockBus {
public:
    enum class Stack { Bluez,
                       None };
    static constexpr const char* kTestInterface = "org.velquin.TestBluez";
    static constexpr const char* kMockInterface = "org.bluez.Mock";

    explicit BluezMockBus(Stack stack = Stack::Bluez);
    ~BluezMockBus();
    BluezMockBus(const BluezMockBus&) = delete;
    BluezMockBus& operator=(const BluezMockBus&) = delete;

    /// Empty once the bus is up; otherwise why it is not (for the test's failure message).
    const std::string& Problem() const { return m_problem; }
    const std::string& Address() const { return m_address; }

    /// Calls `interface`.`method` on the mock's "/" while running frames of `t`; the reply, or
    /// nullptr with `error` set. The caller unrefs the reply.
    GVariant* Call(TestEngine& t, const std::string& interface, const std::string& method, GVariant* parameters,
                   std::string* error = nullptr, GUnixFDList* fds = nullptr);
    /// The same on any object of any bus name (the app's own objects, say).
    GVariant* CallAt(TestEngine& t, const std::string& destination, const std::string& path,
                     const std::string& interface, const std::string& method, GVariant* parameters,
                     std::string* error = nullptr, GUnixFDList* fds = nullptr);
    /// The same on the test interface, for calls whose reply does not matter; false on failure.
    bool Do(TestEngine& t, const std::string& method, GVariant* parameters, std::string* error = nullptr);
    /// "Method arg0" of each call the app made on BlueZ's object at `path`.
    std::vector<std::string> CallsOn(TestEngine& t, const std::string& path);

    /// Collects each Value that `sender` announces for the object at `path` (a notification).
    void WatchValues(const std::string& sender, const std::string& path);
    /// The values notified so far, as text (one byte per character).
    const std::vector<std::string>& Notified() const { return m_notified; }
    /// Delivers what arrived on the test's own connection.
    void Pump();

private:
    pid_t m_pid { -1 };
    int m_stdin { -1 };
    std::string m_address;
    std::string m_problem;
    std::string m_previousAddress;
    bool m_hadAddress { false };
    GMainContext* m_context { nullptr };
    GDBusConnection* m_connection { nullptr };
    guint m_subscription { 0 };
    std::vector<std::string> m_notified;
};

} // namespace velquin::testing
