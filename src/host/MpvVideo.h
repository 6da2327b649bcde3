// One clip played by libmpv: decoding, audio and timing are mpv's; the picture is drawn by mpv's
// software renderer into memory that the caller owns, at the size the caller asks for. The caller
// polls it once a frame from the main thread; mpv's own threads only raise a flag and, for a new
// picture, end the host's sleep between frames (CurlHttp::Wake).
//
// Not a player with controls: that is VideoPlayer, which owns one of these.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

struct mpv_handle;
struct mpv_render_context;

namespace velquin::host {

class MpvVideo {
public:
    enum class State { Loading,
                       Playing,
                       Ended,
                       Failed };
    /// mpv's count of frames, for the benchmark.
    struct FrameCounts {
        std::int64_t rendered { 0 };       ///< frames drawn into the caller's memory
        std::int64_t voDropped { 0 };      ///< frames mpv dropped because they were shown too late
        std::int64_t decoderDropped { 0 }; ///< frames mpv skipped decoding to keep up
    };

    struct Options {
        bool audio { true };             ///< false plays without any audio output (headless)
        std::filesystem::path subtitles; ///< a caption file mpv draws into the picture, or empty
        bool muted { false };            ///< starts without sound (the phone is silenced)
        double start { 0 };              ///< seconds from the start where it opens
        bool paused { false };           ///< opens paused on its first picture
    };

    /// Starts loading `file`.
    MpvVideo(const std::filesystem::path& file, const Options& options);
    ~MpvVideo();
    MpvVideo(const MpvVideo&) = delete;
    MpvVideo& operator=(const MpvVideo&) = delete;

    /// Takes mpv's events since the last call. Call once a frame.
    void Poll();
    State CurrentState() const { return m_state; }
    /// Why it failed, when CurrentState() is Failed.
    const std::string& Failure() const { return m_failure; }

    /// The picture's size in pixels, aspect applied; 0 until known.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    double Duration() const { return m_duration; }
    double Position() const { return m_position; }
    bool Paused() const { return m_paused; }
    void SetPaused(bool paused);
    bool Muted() const { return m_muted; }
    void SetMuted(bool muted);
    /// Jumps to `seconds` from the start, to the exact frame.
    void Seek(double seconds);

    /// True when mpv has a new picture to draw.
    bool FrameDue();
    /// Draws the current picture into `pixels` (4 bytes a pixel, B G R x in memory) of
    /// `width` x `height` with `stride` bytes a line.
    void Render(void* pixels, int width, int height, std::size_t stride);
    FrameCounts Counts() const;

private:
    static void OnUpdate(void* self);
    void Fail(std::string why);

    mpv_handle* m_mpv { nullptr };
    mpv_render_context* m_render { nullptr };
    std::atomic<bool> m_update { false };
    State m_state { State::Loading };
    std::string m_failure;
    int m_width { 0 };
    int m_height { 0 };
    double m_duration { 0 };
    double m_position { 0 };
    bool m_paused { false };
    bool m_muted { false };
    std::int64_t m_rendered { 0 };
};

} // namespace velquin::host
