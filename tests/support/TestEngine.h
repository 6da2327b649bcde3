// The test harness: a fresh engine (as a fresh process would have), fake app facts, a captured
// log, a seeded random generator and a temporary data folder, driven on a virtual clock.
//
//   TestEngine t;
//   t.LoadScreen("V2-CorvaneIntro");
//   t.Click("HandleKelvo");
//   t.Run(1.0);
//   EXPECT_TRUE(t.log().Contains("..."));
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace velquin::testing {

class TestEngine {
public:
    /// Frames run by Run() unless told otherwise: 1/64 s, exact in binary.
    static constexpr double kStep = 1.0 / 64.0;

    TestEngine();
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    platform::Engine& engine() { return platform::Engine::Get(); }
    platform::MemoryLog& log() { return *m_log; }
    platform::AppFacts& app() { return platform::App(); }
    const std::filesystem::path& dataFolder() const { return m_dataFolder; }

    /// One frame of `dt` seconds.
    void Frame(double dt = kStep);
    /// Frames of `dt` until `seconds` more have passed (the last one may be shorter).
    void Run(double seconds, double dt = kStep);
    /// Frames of `dt` until `done` is true or `timeout` seconds passed; true when it became true.
    template <class Pred>
    bool RunUntil(Pred done, double timeout, double dt = kStep)
    {
        for (double t = 0; t < timeout; t += dt) {
            if (done())
                return true;
            Frame(dt);
        }
        return done();
    }
    /// Opens the screen `name` now (asks for it and runs a frame of zero length).
    void LoadScreen(const std::string& name);
    /// The shown object at `path`, or nullptr.
    platform::GameObject* Find(std::string_view path) { return engine().Find(path); }
    /// The object at `path`, shown or not; fails the test when there is none.
    platform::GameObject& Get(std::string_view path);
    /// Clicks the control at `path` as a finger would, in a frame of zero length. False when no
    /// shown, interactable button or control is there.
    bool Click(std::string_view path);
    /// The label text of `path` or, when it has none, of its first descendant that has one.
    std::string Text(std::string_view path);

private:
    platform::MemoryLog* m_log { nullptr };
    std::filesystem::path m_dataFolder;
};

} // namespace velquin::testing
