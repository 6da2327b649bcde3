// The preference store on disk: one write (its own transaction, rollback journal, full sync),
// one protected write (sealed first), a read and a protected read (opened), and opening the
// store as start-up does. The writes wait for the disk; they happen at sign-in and in the picker,
// never per frame.
//
//   build/default/bench_preferences
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/app/Log.h"
#include "platform/store/SqlitePreferences.h"

namespace {

namespace fs = std::filesystem;
using velquin::platform::ProtectedAreaKey;
using velquin::platform::SqlitePreferences;

class NullLog final : public velquin::platform::Log {
public:
    void Write(std::string_view) override { }
};

struct Folder {
    fs::path root { fs::temp_directory_path() / ("velquin-bench-prefs-" + std::to_string(::getpid())) };
    Folder()
    {
        velquin::platform::SetLog(std::make_unique<NullLog>());
        fs::remove_all(root);
        fs::create_directories(root / "data");
    }
    ~Folder() { fs::remove_all(root); }
    ProtectedAreaKey::Options Key() const { return { .configFolder = root / "config", .keyName = "bench" }; }
};

void BM_SetString(benchmark::State& state)
{
    Folder folder;
    SqlitePreferences prefs(folder.root / "data", folder.Key());
    std::string list(2000, 'x'); // a user list of a few children
    int n = 0;
    for (auto _ : state) {
        list[0] = static_cast<char>('a' + (++n % 26)); // a new value each time, as a real write
        benchmark::DoNotOptimize(prefs.SetString("multiUserList", list));
    }
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond);

void BM_SetProtectedString(benchmark::State& state)
{
    Folder folder;
    SqlitePreferences prefs(folder.root / "data", folder.Key());
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.SetProtectedString("token", "a-sign-in-token-of-some-length-0123456789"));
}
BENCHMARK(BM_SetProtectedString)->Unit(benchmark::kMicrosecond);

void BM_Reads(benchmark::State& state)
{
    Folder folder;
    SqlitePreferences prefs(folder.root / "data", folder.Key());
    prefs.SetInt("numUsers", 3);
    prefs.SetProtectedString("token", "a-sign-in-token-of-some-length-0123456789");
    for (auto _ : state) {
        benchmark::DoNotOptimize(prefs.GetInt("numUsers", 0));
        benchmark::DoNotOptimize(prefs.GetProtectedString("token", "null"));
    }
}
BENCHMARK(BM_Reads)->Unit(benchmark::kMicrosecond);

void BM_OpenAtStartUp(benchmark::State& state)
{
    Folder folder;
    SqlitePreferences(folder.root / "data", folder.Key()).SetProtectedString("token", "t");
    for (auto _ : state) {
        SqlitePreferences prefs(folder.root / "data", folder.Key());
        benchmark::DoNotOptimize(prefs.GetProtectedString("token", "null"));
    }
}
BENCHMARK(BM_OpenAtStartUp)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
