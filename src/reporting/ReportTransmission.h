// Sending one report: the request built from its fields, the credential of the adult it was
// made for, an `Idempotency-Key` named after its stored file (the same on every attempt), and
// what follows the answer in each mode: a first attempt is tracked (stored on failure), a retry
// removes its file on success. Not the storing (ReportTracking) and not when to resend.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Routine.h"
#include "platform/net/Http.h"

namespace velquin {

class ReportProperties;

/// What one transmission came to, for the caller that decides what happens next.
struct TransmitResult {
    bool attempted { false };        ///< a request was sent and ended
    bool failed { false };           ///< it ended with an error
    long status { 0 };               ///< the HTTP status; 0 without an answer
    bool networkError { false };     ///< no answer came
    double retryAfterSeconds { -1 }; ///< the service's Retry-After, when it gave one
    bool waitsForAdult { false };    ///< not sent: the adult it was made for is not signed in
    bool forAdult { false };         ///< made for a signed-in adult (sent with a credential)
    bool safe { false };             ///< a first attempt: sent, or stored for resend
};

/// A report made ready to go: its request's parts and what handling the answer needs. The
/// reserved entries are taken out of `report`.
struct OutgoingReport {
    std::shared_ptr<ReportProperties> report;
    bool firstAttempt { true };
    std::string type;
    std::string storedPath;        ///< a retry: the file it was read from
    std::string originalTimestamp; ///< the timestamp text it was made with
    std::string adult;             ///< key of the adult it was made for ("" for nobody)
    bool withToken { false };      ///< sent with that adult's credential
    std::string method;
    std::string address;
    platform::HttpFields form;
    platform::HttpOptions options;
};

class ReportTransmission {
public:
    /// What became of a report made ready to send.
    enum class Readiness { Ready,
                           Refused,         ///< warned about (a reserved entry or the route missing)
                           Skipped,         ///< an error report while they are suppressed
                           WaitsForAdult }; ///< its adult is not signed in

    /// The steps before the request: the reserved entries taken out (refused with a warning
    /// when one is missing), the credential of its adult, the form, the address and the
    /// options; traced as a transmission traces them. `out` holds the request when Ready, and
    /// the type, timestamp and adult as far as they were read otherwise.
    static Readiness Prepare(std::shared_ptr<ReportProperties> report, std::int64_t nTimeStampTicks, bool bFirstAttempt,
                             OutgoingReport& out);
    /// Makes the request of a report that is Ready.
    static platform::HttpRequest Send(const OutgoingReport& out);
    /// The answer: traced, written into `result`, and for a retry what follows it (the stored
    /// file removed on success, on the I/O thread, with its closing traces).
    static void Answered(const OutgoingReport& out, const platform::HttpOutcome& www, TransmitResult& result);

    /// Sends `report`: a first attempt (`bFirstAttempt`) or a retry of a stored report. See
    /// ReportProperties::TransmitReport. `result` (may be null) gets the outcome.
    static platform::Routine Transmit(std::shared_ptr<ReportProperties> report, std::int64_t nTimeStampTicks,
                                      std::function<void(bool)> actionOnCompletion, bool bFirstAttempt,
                                      std::shared_ptr<TransmitResult> result);

    /// The `Idempotency-Key` of the report stored (or to be stored) under `storedName`.
    static std::string IdempotencyKey(std::string_view storedName);
    /// The delay a Retry-After header asks for, in seconds (a number or an HTTP date); -1 when
    /// absent or unreadable.
    static double RetryAfterSeconds(const platform::HttpOutcome& www);
    /// True for an answer that says the report will never be taken: a 4xx other than 401
    /// (sign in again), 408 (too slow) and 429 (too many).
    static bool RefusedForGood(long status);
};

} // namespace velquin
