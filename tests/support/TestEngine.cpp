/*
 * Puts the process-wide engine, log, random seed and app facts into a known state for one test,
 * then drives the engine frame by frame. Constructor and destructor both reset that global state,
 * so two harnesses must not be alive at once. Loading and clicking ask the engine for something
 * and then run a zero-length frame that carries it out without moving time.
 */
#include "support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

#include "platform/app/Random.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"
#include "screens/RegisterScreens.h"
#include "support/TestScreen.h"

namespace velquin::testing {

namespace fs = std::filesystem;

TestEngine::TestEngine()
{
    static std::atomic<int> s_counter { 0 };
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    // The static initializer runs with the first harness of the process only, so later harnesses
    // count on registrations outliving Engine::Reset().
    static const bool s_screens = [] {
        RegisterScreens();
        for (const auto& [name, builder] : TestScreen::All())
            platform::Engine::RegisterScreen(name, builder);
        return true;
    }();
    (void)s_screens;
    // The raw pointer is taken before the move, since SetLog() receives the ownership.
    auto log = std::make_unique<platform::MemoryLog>();
    m_log = log.get();
    platform::SetLog(std::move(log));
    platform::Random::Seed(12345);
    // Process id and counter keep folders apart: the third harness of process 812 gets
    // velquin-test-812-2.
    m_dataFolder = fs::temp_directory_path() /
                   ("velquin-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
    fs::remove_all(m_dataFolder);
    fs::create_directories(m_dataFolder);
    auto& facts = platform::App();
    facts.dataFolder = m_dataFolder;
    facts.localTicks = [] { return 638700000000000000LL; }; // Tuesday 17 December 2024, 02:40
}

TestEngine::~TestEngine()
{
    platform::Engine::Reset();
    platform::StaticReset::ResetAll();
    std::error_code ec;
    fs::remove_all(m_dataFolder, ec);
}

void TestEngine::Frame(double dt) { engine().Frame(dt); }

void TestEngine::Run(double seconds, double dt)
{
    double left = seconds;
    // The tolerance drops rounding residue: taking 0.1 from 1.0 ten times leaves about 1.4e-16,
    // which would otherwise run an eleventh frame.
    while (left > 1e-12) {
        const double step = left < dt ? left : dt;
        Frame(step);
        left -= step;
    }
}

void TestEngine::LoadScreen(const std::string& name)
{
    engine().LoadScreen(name);
    Frame(0);
}

platform::GameObject& TestEngine::Get(std::string_view path)
{
    platform::GameObject* object = engine().FindAny(path);
    if (!object) {
        ADD_FAILURE() << "no object at '" << path << "' on screen '" << engine().ActiveScreen() << "'";
        static platform::GameObject s_missing("<missing>");
        return s_missing;
    }
    return *object;
}

bool TestEngine::Click(std::string_view path)
{
    platform::GameObject* object = engine().Find(path);
    if (!object)
        return false;
    if (auto* button = object->GetComponent<platform::Button>(); button && !button->interactable)
        return false;
    engine().QueueClick(*object);
    Frame(0);
    return true;
}

std::string TestEngine::Text(std::string_view path)
{
    platform::GameObject* object = engine().FindAny(path);
    if (!object)
        return "<no object " + std::string(path) + ">";
    if (auto* label = object->GetComponentInChildren<platform::Label>())
        return label->text;
    return "<no label under " + std::string(path) + ">";
}

} // namespace velquin::testing
