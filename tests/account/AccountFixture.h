// A harness for the account screens: a fresh engine, a loopback HTTP server as the Corvane
// service root, an in-memory preference store, recorded media, and helpers that fill a form and
// run frames until something happens.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include "foundation/Shared.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/net/CurlHttp.h"
#include "platform/store/Preferences.h"
#include "support/FakeMedia.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEngine.h"

namespace velquin::testing {

/// A user record as the service sends it.
inline std::string UserJson(int id, const std::string& displayName)
{
    return R"({"id":)" + std::to_string(id) + R"(,"firstName":"F","lastName":"L","displayName":")" + displayName +
           R"(","username":"u)" + std::to_string(id) + R"(","email":"","profileImageURL":"","accountType":"",)"
                                                       R"("userClass":"","organizationId":"","schoolId":"","createdAt":"","children":[],"roles":[]})";
}

class AccountFixture {
public:
    static constexpr const char* kToken = "tok/en+9=&secret";

    AccountFixture()
    {
        platform::Http::SetCurrent(m_http);
        Shared::SetCorvaneServerRoot(server.Url("/"));
        platform::Preferences::SetCurrent(prefs);
    }
    ~AccountFixture()
    {
        platform::Engine::Reset();
        platform::Http::SetCurrent(nullptr);
        m_http.reset();
        httplib::Client(server.Url("")).Get("/ready");
    }
    AccountFixture(const AccountFixture&) = delete;
    AccountFixture& operator=(const AccountFixture&) = delete;

    /// The service: a sign-in that answers with the adult Pat and kToken, and `users` as the
    /// supervised users.
    void ServeSignIn(const std::string& users, int userListStatus = 200)
    {
        server.Serve("POST", "/api/auth/token",
                     { 200, std::string(R"({"user":)") + UserJson(5, "Pat") + R"(,"token":")" + kToken + R"("})",
                       "application/json" });
        server.Serve("GET", "/api/supervisor/user", { userListStatus, users, "application/json" });
    }

    void Type(const std::string& path, const std::string& text)
    {
        t.Get(path).GetComponent<platform::TextInput>()->SetText(text);
    }

    /// Opens the start screen, fills the form and presses sign-in.
    void SignIn(bool rememberMe, const std::string& user = "pat", const std::string& password = "pw 1&2")
    {
        t.LoadScreen("V2-Login");
        Type("user", user);
        Type("pass", password);
        t.Get("rememberMeToggle").GetComponent<platform::Toggle>()->Set(rememberMe);
        t.Frame();
        t.Click("loginButton");
    }

    /// Frames (with real time for the loopback transfer) until `screen` is shown.
    bool UntilScreen(const std::string& screen)
    {
        return FramesUntil([&] { return t.engine().ActiveScreen() == screen; }, std::chrono::seconds(10));
    }

    TestEngine t;
    LoopbackHttpServer server;
    std::shared_ptr<platform::MemoryPreferences> prefs { std::make_shared<platform::MemoryPreferences>() };
    FakeMedia media;

private:
    std::shared_ptr<platform::CurlHttp> m_http { std::make_shared<platform::CurlHttp>() };
};

} // namespace velquin::testing
