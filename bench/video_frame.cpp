// The app's frames while a 1080p clip of 30 frames a second plays headless (no audio output)
// over the chooser: the whole frame (engine, the player taking mpv's picture, drawing) and the
// engine's part of it, paced as the host paces its frames (the player's new pictures wake it);
// and the clip's frames that mpv decoded against those shown and those dropped. As the host
// does, a frame is drawn only when the picture changed (the tree's fingerprint or a new frame of
// the clip). Beside it, the whole process's processor time while the clip plays, against
// `ffmpeg -re` decoding the same clip in the same run. The clip is made with ffmpeg at start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/FramePacing.h"
#include "host/HostMedia.h"
#include "host/Renderer.h"
#include "host/SceneSignature.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/net/CurlHttp.h"
#include "screens/RegisterScreens.h"

namespace {

using namespace velquin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFramePeriod = 1.0 / 60.0;
constexpr double kClipRate = 30;

fs::path MakeClip()
{
    const fs::path folder = fs::temp_directory_path() / "velquin-bench-video";
    const fs::path clip = folder / "clip1080p.mp4";
    if (fs::exists(clip))
        return clip;
    fs::create_directories(folder);
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 "
                                "-t 8 -c:v libx264 -preset veryfast -pix_fmt yuv420p '" +
                                clip.string() + "'";
    return std::system(command.c_str()) == 0 ? clip : fs::path {};
}

// User and system time of this process (children: of its waited-for children), in seconds.
double CpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Percent of a core `ffmpeg -re` takes to decode `seconds` of the clip at its own rate.
double FfmpegPercent(const fs::path& clip, double seconds)
{
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    const std::string command = "ffmpeg -hide_banner -loglevel error -re -t " + std::to_string(seconds) + " -i '" +
                                clip.string() + "' -f null -";
    if (std::system(command.c_str()) != 0)
        return -1;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (CpuSeconds(RUSAGE_CHILDREN) - before) / wall;
}

// Processor seconds of this process's threads so far, by what they do: the main thread, mpv's
// pool of workers (its scaler's slices) and every other thread (mpv's decoder and core).
struct ThreadSeconds {
    double main { 0 }, workers { 0 }, others { 0 };
};
ThreadSeconds CpuSecondsByThread()
{
    ThreadSeconds seconds;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const std::string self = std::to_string(getpid());
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string line;
        std::getline(in, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                user = std::stod(field);
            if (i == 15)
                system = std::stod(field);
        }
        const double used = (user + system) / tick;
        if (task.path().filename() == self)
            seconds.main += used;
        else if (name.rfind("mpv/worker", 0) == 0)
            seconds.workers += used;
        else
            seconds.others += used;
    }
    return seconds;
}

double Percentile(std::vector<double> v, int p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

void BM_VideoFrame1080p(benchmark::State& state)
{
    const fs::path clip = MakeClip();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the 1080p clip");
        return;
    }
    platform::SetLog(std::make_unique<platform::MemoryLog>());
    platform::Engine::Reset();
    RegisterScreens();
    auto& engine = platform::Engine::Get();
    engine.LoadScreen("V2-CorvaneIntro");
    engine.Frame(0);

    host::Renderer renderer;
    host::Renderer::Config config;
    config.headless = true;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    if (!renderer.Open(config)) {
        state.SkipWithError(renderer.Error().c_str());
        return;
    }
    host::HostMedia::Config mediaConfig;
    mediaConfig.videoFolder = clip.parent_path();
    mediaConfig.audio = false;
    auto media = std::make_shared<host::HostMedia>(renderer, mediaConfig);
    platform::Media::SetCurrent(media);
    media->PlayFullScreenMovie(clip.filename().string(), platform::Color::Rgb(231, 226, 212));

    std::uint64_t drawnSignature = 0, drawnChanges = ~0ull;
    double dt = kFramePeriod;
    int frames = 0, draws = 0;
    double drawnArea = 0;
    auto frame = [&](std::vector<double>* engineMs, std::vector<double>* frameMs) {
        const auto start = Clock::now();
        engine.Frame(dt);
        ++frames;
        const auto afterEngine = Clock::now();
        const std::uint64_t signature = host::SceneSignature(engine, 1080, 1920);
        const bool treeChanged = signature != drawnSignature;
        if (treeChanged || renderer.LentChanges() != drawnChanges) {
            drawnSignature = signature;
            drawnChanges = renderer.LentChanges();
            renderer.Draw(engine);
            renderer.Present();
            ++draws;
            drawnArea += static_cast<double>(renderer.LastDrawnArea());
        }
        const auto end = Clock::now();
        if (engineMs)
            engineMs->push_back(std::chrono::duration<double, std::milli>(afterEngine - start).count());
        if (frameMs)
            frameMs->push_back(std::chrono::duration<double, std::milli>(end - start).count());
        const double work = std::chrono::duration<double>(end - start).count();
        // Paced as the host paces: the player's new pictures wake the sleep.
        const platform::FrameNeed need = engine.NextFrameNeed();
        const double period = host::NextFramePeriod(need, engine.Time(), treeChanged, false);
        platform::CurlHttp::Instance().Sleep(std::max(0.0, period - work), need.fds);
        dt = std::min(std::chrono::duration<double>(Clock::now() - start).count(), period + 0.1);
        return work;
    };
    for (int i = 0; i < 600 && !(media->Player() && media->Player()->PictureShown()); ++i)
        frame(nullptr, nullptr);
    if (!media->Player()) {
        state.SkipWithError("the clip did not play");
        return;
    }
    const auto before = media->Player()->Counts();
    const auto started = Clock::now();
    frames = draws = 0;
    drawnArea = 0;
    const double cpuStarted = CpuSeconds(RUSAGE_SELF);
    const ThreadSeconds threadsStarted = CpuSecondsByThread();

    std::vector<double> engineMs, frameMs;
    // Five seconds of the clip, as many frames as the host would run in them.
    for (auto _ : state) {
        double work = 0;
        while (media->Player() && Clock::now() - started < std::chrono::seconds(5))
            work += frame(&engineMs, &frameMs);
        state.SetIterationTime(work);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double processPercent = 100.0 * (CpuSeconds(RUSAGE_SELF) - cpuStarted) / seconds;
    const ThreadSeconds threads = CpuSecondsByThread();
    state.counters["main_thread_percent"] = 100.0 * (threads.main - threadsStarted.main) / seconds;
    state.counters["mpv_workers_percent"] = 100.0 * (threads.workers - threadsStarted.workers) / seconds;
    state.counters["other_threads_percent"] = 100.0 * (threads.others - threadsStarted.others) / seconds;
    const auto after = media->Player() ? media->Player()->Counts() : before;
    state.counters["frames_per_second"] = frames / seconds;
    // How much of the canvas a drawing draws again, on average.
    state.counters["drawn_share"] = drawnArea / std::max(1, draws) / (1080.0 * 1920.0);
    state.counters["frame_p50_ms"] = Percentile(frameMs, 50);
    state.counters["frame_p99_ms"] = Percentile(frameMs, 99);
    state.counters["engine_p99_ms"] = Percentile(engineMs, 99);
    state.counters["clip_frames_due"] = seconds * kClipRate;
    state.counters["shown_frames"] = static_cast<double>(after.rendered - before.rendered);
    state.counters["decoded_frames"] = static_cast<double>(after.rendered - before.rendered + after.voDropped - before.voDropped);
    state.counters["dropped_frames"] =
        static_cast<double>(after.voDropped - before.voDropped + after.decoderDropped - before.decoderDropped);
    platform::Engine::Reset();
    platform::Media::SetCurrent(nullptr);
    media.reset();
    const double ffmpeg = FfmpegPercent(clip, seconds);
    state.counters["process_cpu_percent"] = processPercent;
    state.counters["ffmpeg_cpu_percent"] = ffmpeg;
    if (ffmpeg > 0)
        state.counters["ratio_to_ffmpeg"] = processPercent / ffmpeg;
}
BENCHMARK(BM_VideoFrame1080p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
