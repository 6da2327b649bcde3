/*
 * Builds the reports and runs their first transmission attempt. Each builder takes one time stamp,
 * fills a report from GetBaseProperties through AddAll, and returns either an empty routine or the
 * one made by FirstAttempt. Once started, that routine (Relay) launches RunAttempt on the
 * ReportHost and waits for it through a shared State. The attempt therefore owns the report, while
 * the caller's routine owns the callback.
 */
#include "reporting/Reporting.h"

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/app/App.h"
#include "reporting/ReportHost.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResender.h"
#include "reporting/ReportTransmission.h"

namespace velquin {

namespace {

/// Adds the fields in order; false at the first one refused (already warned).
bool AddAll(ReportProperties& report,
            std::initializer_list<std::pair<const char*, std::optional<std::string>>> fields)
{
    // A refused field ends the loop with the earlier ones already in the report, so a builder that
    // gets false drops the whole report.
    for (const auto& [name, value] : fields)
        if (!report.AddProperty(name, value))
            return false;
    return true;
}

/// A first attempt running on the persistent object, as the caller's routine awaits it.
class FirstAttemptHandle {
public:
    // Shared by RunAttempt, which fills it, and the waiting Relay, so it outlives whichever of the
    // two ends first. The result may be read once finished is true.
    struct State {
        bool finished { false };
        std::shared_ptr<TransmitResult> result { std::make_shared<TransmitResult>() };
    };

    FirstAttemptHandle() : m_state(std::make_shared<State>()) { }
    const std::shared_ptr<State>& state() const { return m_state; }

    // An attempt that has already ended lets Relay continue without suspending.
    bool await_ready() const noexcept { return m_state->finished; }
    void await_suspend(platform::Routine::Handle handle) const
    {
        // The condition holds its own reference to the state, so it does not depend on the
        // lifetime of this handle.
        auto state = m_state;
        handle.promise().WaitUntil([state] { return state->finished; });
    }
    void await_resume() const noexcept { }

private:
    std::shared_ptr<State> m_state;
};

// The parameters are taken by value because a coroutine's frame must own what it uses after the
// call that created it has returned.
platform::Routine RunAttempt(std::shared_ptr<ReportProperties> report, std::int64_t nTicks,
                             std::shared_ptr<FirstAttemptHandle::State> state)
{
    // Transmit gets an empty callback because Relay is the one that notifies the caller; passing
    // the real one would run it from the persistent object.
    const std::function<void(bool)> noCallback;
    co_await ReportTransmission::Transmit(std::move(report), nTicks, noCallback, true, state->result);
    // The resender learns the outcome before finished is set, so its handling is done by the time
    // Relay wakes and calls back.
    ReportResender::OnFirstAttemptEnded(*state->result);
    state->finished = true;
}

/// The routine a caller runs: the attempt itself runs on the persistent object, so that leaving
/// the caller's screen mid-attempt neither loses the report nor calls back into a screen that
/// is gone; the callback runs in the caller's routine, only while it still waits.
platform::Routine Relay(std::shared_ptr<ReportProperties> report, std::int64_t nTicks, ReportCallback callback)
{
    const FirstAttemptHandle attempt;
    // The report moves into the attempt's frame here. Stopping Relay after this line ends only the
    // waiting and the callback, not the attempt.
    ReportHost::Run(RunAttempt(std::move(report), nTicks, attempt.state()));
    co_await attempt;
    // Refused before sending (no route): no callback, as for a report refused by its builder.
    const TransmitResult& result = *attempt.state()->result;
    // The callback runs when sending was attempted or the report waits for the adult, and it
    // receives the result's safe flag, which may be false.
    if (callback && (result.attempted || result.waitsForAdult))
        callback(result.safe);
}

// An ordinary function in front of the coroutine: it takes the report by reference, and the call
// to Relay copies the shared pointer into the frame. A reference parameter in Relay itself could
// dangle before the routine is started.
platform::Routine FirstAttempt(const std::shared_ptr<ReportProperties>& report, std::int64_t nTicks,
                               ReportCallback callback)
{
    return Relay(report, nTicks, std::move(callback));
}

} // namespace

std::optional<std::string> Reporting::DifficultyModeName(std::int32_t difficultyCode)
{
    // A code outside -1 to 2, such as 3, gives nullopt, which makes SendPromptEventReport refuse
    // its report instead of sending a made-up name.
    switch (difficultyCode) {
    case -1: return "ALL";
    case 0: return "BEGINNER";
    case 1: return "SKILLED";
    case 2: return "MASTER";
    default: return std::nullopt;
    }
}

// Builders pass the same ticks here and to FirstAttempt, so the time stamp text in the report and
// the ticks given to Transmit mean the same moment.
std::shared_ptr<ReportProperties> Reporting::GetBaseProperties(ReportType reportType, std::int64_t nTimeStampTicks)
{
    auto report = std::make_shared<ReportProperties>();
    report->AddProperty(std::string(ReportProperties::REPORT_TYPE), ReportTypeName(reportType));
    report->AddProperty(std::string(ReportProperties::ORIGINAL_TIME_STAMP),
                        ReportProperties::TimestampText(nTimeStampTicks));
    return report;
}

platform::Routine Reporting::SendFeedbackReport(const std::string& EmailText, const std::string& SubjectText,
                                                const std::string& MessageText, ReportCallback callbackAction)
{
    const std::int64_t ticks = platform::LocalTicksNow();
    auto report = GetBaseProperties(ReportType::Feedback, ticks);
    // The field list copies the three texts before the function returns, so the caller's strings
    // need not outlive this call even though the sending happens later.
    if (!AddAll(*report, { { "email", EmailText }, { "subject", SubjectText }, { "message", MessageText } }))
        return {};
    return FirstAttempt(report, ticks, std::move(callbackAction));
}

platform::Routine Reporting::SendPromptEventReport(const PromptEventFields& prompt, const std::string& promptText,
                                                   std::int32_t round, ReportCallback callbackAction)
{
    const std::int64_t ticks = platform::LocalTicksNow();
    auto report = GetBaseProperties(ReportType::PromptEvent, ticks);
    // Made from the same ticks as the original time stamp, so the two entries agree however long
    // the building takes.
    const std::string timestamp = ReportProperties::TimestampText(ticks);
    // Three of these fields can be absent: the language, the class and the difficulty name. One
    // missing value is enough to return an empty routine, and then the callback is not called.
    if (!AddAll(*report, {
                             { "timestamp", timestamp },
                             { "sessionId", Utils::SessionId() },
                             { "promptIdentifier", std::to_string(prompt.id) },
                             { "promptLang", prompt.languageCode },
                             { "promptText", promptText },
                             { "promptClass", prompt.classType },
                             { "promptDifficulty", DifficultyModeName(prompt.difficultyCode) },
                             { "round", std::to_string(round) },
                         }))
        return {};
    return FirstAttempt(report, ticks, std::move(callbackAction));
}

platform::Routine Reporting::SendGemAwardEventReport(std::int32_t gemAmount, const std::string& gemType,
                                                     std::int32_t round, ReportCallback callbackAction)
{
    const std::int64_t ticks = platform::LocalTicksNow();
    auto report = GetBaseProperties(ReportType::GemAwardEvent, ticks);
    // Every value here is a present string, an empty gemType included, so no field is refused for
    // being absent.
    if (!AddAll(*report, {
                             { "timestamp", ReportProperties::TimestampText(ticks) },
                             { "sessionId", Utils::SessionId() },
                             { "gemAmount", std::to_string(gemAmount) },
                             { "gemType", gemType },
                             { "round", std::to_string(round) },
                         }))
        return {};
    return FirstAttempt(report, ticks, std::move(callbackAction));
}

platform::Routine Reporting::SendSessionUser(const std::string& sessionId, std::int32_t userId)
{
    const std::int64_t ticks = platform::LocalTicksNow();
    // Compared with the placeholder id only; an empty session id passes this test and goes on to
    // AddAll.
    if (sessionId == Utils::UnknownSessionId) {
        Shared::Warn("Reporting.SendSessionUser() called with unset sessionId. Request rejected.");
        return {};
    }
    auto report = GetBaseProperties(ReportType::SetSessionUser, ticks);
    // The field names must match the route's "{sessionId}" and "{userId}", since
    // PopulatePathParams finds placeholders by key. The route's auth_token is not among the fields
    // added here.
    if (!AddAll(*report, { { "sessionId", sessionId }, { "userId", std::to_string(userId) } }))
        return {};
    // With an empty callback Relay still waits for the attempt but tells nobody the outcome.
    return FirstAttempt(report, ticks, {});
}

platform::Routine Reporting::SendGlassDeviceUser(const std::string& glassDeviceId, std::int32_t userId)
{
    const std::int64_t ticks = platform::LocalTicksNow();
    // Tested before the report is built, because the id becomes a segment of the route's path.
    if (glassDeviceId.empty()) {
        Shared::Warn("Reporting.SendGlassDeviceUser() called with empty glassDeviceId. Request rejected.");
        return {};
    }
    auto report = GetBaseProperties(ReportType::SetDeviceUser, ticks);
    // "deviceId" and "userId" are likewise the placeholder names of the SetDeviceUser route;
    // renaming one here would leave its placeholder unfilled.
    if (!AddAll(*report, { { "deviceId", glassDeviceId }, { "userId", std::to_string(userId) } }))
        return {};
    return FirstAttempt(report, ticks, {});
}

} // namespace velquin
