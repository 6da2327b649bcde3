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

class ReportTransmission {
public:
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
