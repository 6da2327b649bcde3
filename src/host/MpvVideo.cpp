#include "host/MpvVideo.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

#include "platform/net/CurlHttp.h"

namespace velquin::host {

namespace {
enum Observed : std::uint64_t { kWidth = 1,
                                kHeight,
                                kDuration,
                                kPosition,
                                kPause };
}

MpvVideo::MpvVideo(const std::filesystem::path& file, const Options& play)
    : m_paused(play.paused), m_muted(play.muted)
{
    m_mpv = mpv_create();
    if (!m_mpv) {
        Fail("mpv could not be created");
        return;
    }
    // Only what this clip needs: no configuration files, scripts, key bindings, on-screen
    // display or terminal of mpv's own, and frames handed over without waiting for their time
    // (the frame loop must never block on the video). The caller asks for a size of the clip's
    // aspect, so mpv adds no bars of its own.
    const char* options[][2] = {
        { "config", "no" },
        { "terminal", "no" },
        { "input-default-bindings", "no" },
        { "input-vo-keyboard", "no" },
        { "osc", "no" },
        { "load-scripts", "no" },
        { "ytdl", "no" },
        { "osd-level", "0" },
        { "sub-auto", "no" },
        { "hwdec", "no" },
        { "vo", "libmpv" },
        { "video-timing-offset", "0" },
        { "keepaspect", "no" },
        { "sw-fast", "yes" },
        // Scaled down to the phone's width in the main thread: bilinear and undithered cost less
        // than mpv's default (lanczos, random dither), and a downscale hardly shows the difference.
        { "zimg-scaler", "bilinear" },
        { "zimg-dither", "no" },
        // One slice: spread over a pool of a thread per core, waking each for every picture
        // costs more processor time in all than the scaling itself saves.
        { "zimg-threads", "1" },
        { "keep-open", "no" },
        { "idle", "yes" },
    };
    for (const auto& [name, value] : options)
        mpv_set_option_string(m_mpv, name, value);
    if (!play.audio)
        mpv_set_option_string(m_mpv, "ao", "null");
    mpv_set_option_string(m_mpv, "mute", play.muted ? "yes" : "no");
    mpv_set_option_string(m_mpv, "pause", play.paused ? "yes" : "no");
    if (play.start > 0)
        mpv_set_option_string(m_mpv, "start", std::to_string(play.start).c_str());
    if (!play.subtitles.empty()) {
        // A list of one node: as a string, mpv would split the path at ':'.
        std::string path = play.subtitles.string();
        mpv_node file {};
        file.format = MPV_FORMAT_STRING;
        file.u.string = path.data();
        mpv_node_list list { 1, &file, nullptr };
        mpv_node files {};
        files.format = MPV_FORMAT_NODE_ARRAY;
        files.u.list = &list;
        mpv_set_option(m_mpv, "sub-files", MPV_FORMAT_NODE, &files);
        // Large and outlined, low in the picture, in the app's own typeface (CJK falls back
        // through fontconfig).
        const char* captionStyle[][2] = {
            { "sub-font", "DejaVu Sans" },
            { "sub-font-size", "46" },
            { "sub-border-size", "3.5" },
            { "sub-margin-y", "56" },
            { "sub-ass-override", "force" },
        };
        for (const auto& [name, value] : captionStyle)
            mpv_set_option_string(m_mpv, name, value);
    }
    if (int error = mpv_initialize(m_mpv); error < 0) {
        Fail(std::string("mpv: ") + mpv_error_string(error));
        return;
    }
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW) },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    if (int error = mpv_render_context_create(&m_render, m_mpv, params); error < 0) {
        m_render = nullptr;
        Fail(std::string("mpv render: ") + mpv_error_string(error));
        return;
    }
    mpv_render_context_set_update_callback(m_render, &MpvVideo::OnUpdate, this);
    mpv_observe_property(m_mpv, kWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, kHeight, "dheight", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kPosition, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    const std::string path = file.string();
    const char* command[] = { "loadfile", path.c_str(), nullptr };
    if (int error = mpv_command(m_mpv, command); error < 0)
        Fail(std::string("mpv loadfile: ") + mpv_error_string(error));
}

MpvVideo::~MpvVideo()
{
    // The render context goes first: mpv requires it.
    if (m_render)
        mpv_render_context_free(m_render);
    if (m_mpv)
        mpv_terminate_destroy(m_mpv);
}

void MpvVideo::OnUpdate(void* self)
{
    static_cast<MpvVideo*>(self)->m_update = true;
    platform::CurlHttp::Wake();
}

void MpvVideo::Fail(std::string why)
{
    if (m_state == State::Failed)
        return;
    m_state = State::Failed;
    m_failure = std::move(why);
}

void MpvVideo::Poll()
{
    if (!m_mpv)
        return;
    for (;;) {
        const mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED:
            if (m_state == State::Loading)
                m_state = State::Playing;
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                Fail(mpv_error_string(end->error));
            else if (m_state != State::Failed)
                m_state = State::Ended;
            break;
        }
        case MPV_EVENT_SHUTDOWN:
            if (m_state == State::Loading || m_state == State::Playing)
                m_state = State::Ended;
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event->data);
            if (!property->data)
                break;
            switch (event->reply_userdata) {
            case kWidth: m_width = static_cast<int>(*static_cast<std::int64_t*>(property->data)); break;
            case kHeight: m_height = static_cast<int>(*static_cast<std::int64_t*>(property->data)); break;
            case kDuration: m_duration = *static_cast<double*>(property->data); break;
            case kPosition: m_position = *static_cast<double*>(property->data); break;
            case kPause: m_paused = *static_cast<int*>(property->data) != 0; break;
            default: break;
            }
            break;
        }
        default:
            break;
        }
    }
}

void MpvVideo::SetPaused(bool paused)
{
    if (!m_mpv)
        return;
    int flag = paused ? 1 : 0;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
    // Shown at once; mpv confirms it with a property change.
    m_paused = paused;
}

void MpvVideo::SetMuted(bool muted)
{
    if (!m_mpv)
        return;
    int flag = muted ? 1 : 0;
    mpv_set_property_async(m_mpv, 0, "mute", MPV_FORMAT_FLAG, &flag);
    m_muted = muted;
}

void MpvVideo::Seek(double seconds)
{
    if (!m_mpv)
        return;
    const std::string to = std::to_string(seconds);
    const char* command[] = { "seek", to.c_str(), "absolute+exact", nullptr };
    mpv_command_async(m_mpv, 0, command);
    m_position = seconds;
}

bool MpvVideo::FrameDue()
{
    if (!m_render || !m_update.exchange(false))
        return false;
    return (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) != 0;
}

void MpvVideo::Render(void* pixels, int width, int height, std::size_t stride)
{
    if (!m_render)
        return;
    int size[2] = { width, height };
    char format[] = "bgr0";
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_SW_SIZE, size },
        { MPV_RENDER_PARAM_SW_FORMAT, format },
        { MPV_RENDER_PARAM_SW_STRIDE, &stride },
        { MPV_RENDER_PARAM_SW_POINTER, pixels },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    if (mpv_render_context_render(m_render, params) >= 0)
        ++m_rendered;
}

MpvVideo::FrameCounts MpvVideo::Counts() const
{
    FrameCounts counts;
    counts.rendered = m_rendered;
    if (m_mpv) {
        mpv_get_property(m_mpv, "frame-drop-count", MPV_FORMAT_INT64, &counts.voDropped);
        mpv_get_property(m_mpv, "decoder-frame-drop-count", MPV_FORMAT_INT64, &counts.decoderDropped);
    }
    return counts;
}

} // namespace velquin::host
