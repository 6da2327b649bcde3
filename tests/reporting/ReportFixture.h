// A small harness for report tests: a fresh engine, a loopback Corvane service as the service
// root, a host object to run routines on, and helpers to run frames until a routine ends.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/net/CurlHttp.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResender.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEngine.h"

namespace velquin::testing {

class ReportFixture {
public:
    /// The fixed test clock's tick count and its stored-file prefix.
    static constexpr std::int64_t kTicks = 638700000000000000LL;

    ReportFixture()
    {
        // A client of its own, so its kept-alive connections close with the test.
        platform::Http::SetCurrent(m_http);
        Shared::SetCorvaneServerRoot(server.Url("/"));
        auto& object = t.engine().CreateObject("ReportHost");
        t.engine().MarkPersistent(object);
        m_host = object.AddComponent<platform::Component>().GetRef<platform::Component>();
    }

    ~ReportFixture()
    {
        // The engine's pump uses the client: drop the engine first, then the client, which
        // closes its connections so the server stops at once.
        platform::Engine::Reset();
        platform::Http::SetCurrent(nullptr);
        m_http.reset();
        // The server's stop() is lost when it comes before its accept loop started (a short
        // test); one answered request proves the loop runs.
        httplib::Client(server.Url("")).Get("/ready");
    }
    ReportFixture(const ReportFixture&) = delete;
    ReportFixture& operator=(const ReportFixture&) = delete;

    platform::Component& host() { return *m_host; }
    std::string failures() const { return (t.dataFolder() / "ReportingFailures").string(); }
    std::string Stored(const std::string& type) const { return failures() + "/" + std::to_string(kTicks) + "." + type; }
    std::vector<std::string> StoredNames() const
    {
        std::vector<std::string> names;
        for (const auto& file : ReportProperties::ListStoredReports())
            names.push_back(file.filename().string());
        return names;
    }

    /// Starts `routine` on the host and runs frames until it and any resend ended, and what they
    /// left to the I/O thread (a sent report's removal) has ended too.
    bool RunToEnd(platform::Routine routine, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        auto done = std::make_shared<bool>(false);
        host().StartRoutine(Wrap(std::move(routine), done));
        if (!FramesUntil([&] { return *done && !ReportResender::IsResending(); }, limit))
            return false;
        BackgroundWriter::Drain();
        t.Frame(); // the routines that awaited those jobs resume
        return true;
    }

private:
    std::shared_ptr<platform::CurlHttp> m_http { std::make_shared<platform::CurlHttp>() };

public:
    TestEngine t;
    LoopbackHttpServer server;

private:
    static platform::Routine Wrap(platform::Routine inner, std::shared_ptr<bool> done)
    {
        co_await inner;
        *done = true;
    }

    platform::Ref<platform::Component> m_host;
};

} // namespace velquin::testing
