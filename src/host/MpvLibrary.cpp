// The libmpv functions the video player calls, loaded with dlopen when the first clip opens:
// libmpv and the codecs, filters and voices it pulls in are most of the app's library pages,
// and an app that shows no video should not carry them. Without libmpv a clip fails to open
// (mpv_create returns null) and nothing else changes.
#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>

namespace {

void* Symbol(const char* name)
{
    static void* const library = [] {
        void* handle = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
        return handle ? handle : dlopen("libmpv.so", RTLD_NOW | RTLD_LOCAL);
    }();
    return library ? dlsym(library, name) : nullptr;
}

template <class Fn>
Fn* Resolve(const char* name)
{
    return reinterpret_cast<Fn*>(Symbol(name));
}

} // namespace

// Each forwarder resolves its function once; only mpv_create and mpv_error_string run before a
// handle exists, so only they check for a missing library.
#define VELQUIN_MPV_FORWARD(RET, NAME, PARAMS, ARGS)            \
    RET NAME PARAMS                                             \
    {                                                           \
        static auto* const fn = Resolve<decltype(NAME)>(#NAME); \
        return fn ARGS;                                         \
    }

extern "C" {

mpv_handle* mpv_create(void)
{
    static auto* const fn = Resolve<decltype(mpv_create)>("mpv_create");
    return fn ? fn() : nullptr;
}

const char* mpv_error_string(int error)
{
    static auto* const fn = Resolve<decltype(mpv_error_string)>("mpv_error_string");
    return fn ? fn(error) : "libmpv could not be loaded";
}

VELQUIN_MPV_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx))
VELQUIN_MPV_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
VELQUIN_MPV_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data),
                    (ctx, name, data))
VELQUIN_MPV_FORWARD(int, mpv_set_option, (mpv_handle * ctx, const char* name, mpv_format format, void* data),
                    (ctx, name, format, data))
VELQUIN_MPV_FORWARD(int, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args))
VELQUIN_MPV_FORWARD(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply, const char** args), (ctx, reply, args))
VELQUIN_MPV_FORWARD(int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),
                    (ctx, name, format, data))
VELQUIN_MPV_FORWARD(int, mpv_set_property_async,
                    (mpv_handle * ctx, uint64_t reply, const char* name, mpv_format format, void* data),
                    (ctx, reply, name, format, data))
VELQUIN_MPV_FORWARD(int, mpv_observe_property, (mpv_handle * ctx, uint64_t reply, const char* name, mpv_format format),
                    (ctx, reply, name, format))
VELQUIN_MPV_FORWARD(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
VELQUIN_MPV_FORWARD(int, mpv_render_context_create, (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params),
                    (res, mpv, params))
VELQUIN_MPV_FORWARD(void, mpv_render_context_set_update_callback,
                    (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx),
                    (ctx, callback, callback_ctx))
VELQUIN_MPV_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
VELQUIN_MPV_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params), (ctx, params))
VELQUIN_MPV_FORWARD(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))

} // extern "C"
