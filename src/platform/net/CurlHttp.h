// The real HTTP client: libcurl's multi interface, driven by an engine pump in each frame's input
// phase, so no frame ever waits for the network, and by Sleep() between frames. TLS peers and
// host names are verified; only http and https are spoken, and a redirect is refused as a failed
// request. A request's outcome is written on the main thread when its transfer ends: in the pump,
// or in the host's Sleep.
//
// Not thread-safe (the main thread only) and not a fake: tests point it at a loopback server.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/HookHandle.h"
#include "platform/net/Http.h"

namespace velquin::platform {

class CurlHttp final : public Http {
public:
    /// The process's real client.
    static CurlHttp& Instance();

    CurlHttp();
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    HttpRequest Get(const std::string& url, const HttpOptions& options = {}) override;
    HttpRequest PostForm(const std::string& url, const HttpFields& fields,
                         const HttpOptions& options = {}) override;
    HttpRequest Put(const std::string& url, const std::string& body,
                    const std::string& contentType = "application/json",
                    const HttpOptions& options = {}) override;
    HttpRequest Delete(const std::string& url, const HttpOptions& options = {}) override;

    /// Moves every transfer on without waiting and finishes those that ended. The pump calls it
    /// at each frame's start, so an answer that arrived while the host slept is complete in that
    /// frame; a request is handed to its socket the moment it is made.
    void Poll();
    /// The host's sleep between frames: sleeps `seconds` while moving every transfer on
    /// (connecting, sending, receiving) and finishing those that end (HttpRequest::WhenDone
    /// callbacks run here).
    /// A window passes its connection to the display as `inputFd`: input that arrives on it
    /// ends the sleep early.
    void Sleep(double seconds, int inputFd = -1);
    /// As above, ended early by input on any of `inputFds`, by a transfer that ended or by
    /// Wake().
    void Sleep(double seconds, const std::vector<int>& inputFds);
    /// Ends the host's Sleep early; safe from any thread (a player's decoder has a new picture).
    static void Wake();
    /// Ends every transfer in flight as a network error "aborted" (as destroying the client does).
    void AbortAll();
    /// Transfers in flight.
    std::size_t Pending() const { return m_transfers.size(); }

    struct Transfer; ///< one transfer in flight (defined in the .cpp for libcurl's callbacks)

private:
    enum class Method { Get,
                        Post,
                        Put,
                        Delete };

    void SleepUntilInput(double seconds, const std::vector<int>& inputFds, bool endWithTransfer);
    HttpRequest Start(Method method, const std::string& url, const std::string* body,
                      const std::string& contentType, const HttpOptions& options);
    void Finish(void* easy, int result);
    /// Finishes the transfers that ended; true when there was one.
    bool FinishEnded();
    void EnsurePump();

    void* m_multi { nullptr }; // CURLM

    std::unordered_map<void*, std::unique_ptr<Transfer>> m_transfers; // by CURL easy handle
    HookHandle m_pump;
};

} // namespace velquin::platform
