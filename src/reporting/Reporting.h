// The report builders the game, the link dispatcher and the feedback form call. Each stamps the
// report with the local time now, fills its fields in a fixed order and returns the report's
// first-attempt transmission routine. The caller starts it on a long-lived object (the game
// controller, the prompt manager, the feedback form); the routine does nothing until started
// and keeps its report alive while it runs. An empty routine (Valid() false) means nothing is
// sent: the report was refused and warned about. A failed send is stored for resend by the
// routine itself, and the callback (may be empty) learns whether the report is safe.
//
//   if (auto routine = Reporting::SendSessionUser(Utils::SessionId(), Utils::CurrentUserId); routine.Valid())
//       controller.StartRoutine(std::move(routine));
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Routine.h"
#include "reporting/ReportType.h"

namespace velquin {

class ReportProperties;

/// Completion callback of a first attempt: true once the report was sent or stored for resend.
using ReportCallback = std::function<void(bool)>;

/// What a prompt-event report reads from the prompt generator's records. An absent text
/// (nullopt) makes the builder refuse the report.
struct PromptEventFields {
    std::int32_t id { 0 };                   ///< PromptItem.id
    std::optional<std::string> classType;    ///< PromptItem.classType
    std::int32_t difficultyCode { 0 };       ///< PromptItem.difficultyCode as its integer value
    std::optional<std::string> languageCode; ///< PromptModel.languageCode
};

class Reporting {
public:
    /// A new report holding "reportType" = the type's name and "originalTimestamp" = the
    /// timestamp text of `nTimeStampTicks` (local ticks since 0001-01-01).
    static std::shared_ptr<ReportProperties> GetBaseProperties(ReportType reportType, std::int64_t nTimeStampTicks);

    /// Feedback from the adult (route api/mobile/contact).
    static platform::Routine SendFeedbackReport(const std::string& EmailText, const std::string& SubjectText,
                                                const std::string& MessageText, ReportCallback callbackAction);

    /// The prompt shown this round (route api/gameplay/emotiongame/prompts).
    static platform::Routine SendPromptEventReport(const PromptEventFields& prompt, const std::string& promptText,
                                                   std::int32_t round, ReportCallback callbackAction);
    /// The same, read from the generator's records (anything with the fields of PromptItem and
    /// PromptModel: id, classType, difficultyCode; languageCode).
    template <class PromptItemT, class PromptModelT>
    static platform::Routine SendPromptEventReport(const PromptItemT& promptItem, const PromptModelT& promptModel,
                                                   const std::string& promptText, std::int32_t round,
                                                   ReportCallback callbackAction)
    {
        PromptEventFields fields;
        fields.id = static_cast<std::int32_t>(promptItem.id);
        fields.classType = promptItem.classType;
        fields.difficultyCode = static_cast<std::int32_t>(promptItem.difficultyCode);
        fields.languageCode = promptModel.languageCode;
        return SendPromptEventReport(fields, promptText, round, std::move(callbackAction));
    }

    /// A gem award by the adult (route api/gameplay/emotiongame/gems).
    static platform::Routine SendGemAwardEventReport(std::int32_t gemAmount, const std::string& gemType,
                                                     std::int32_t round, ReportCallback callbackAction);

    /// Ties the glass's game session to the child (PUT). Empty, after a warning, while the
    /// session id is the placeholder "unknown_sessionId".
    static platform::Routine SendSessionUser(const std::string& sessionId, std::int32_t userId);

    /// Ties the glass device to the child (PUT). Empty, after a warning, for an empty device id.
    static platform::Routine SendGlassDeviceUser(const std::string& glassDeviceId, std::int32_t userId);

    /// The name of a DifficultyMode value ("ALL", "BEGINNER", "SKILLED", "MASTER"); nothing for
    /// a value that names no member.
    static std::optional<std::string> DifficultyModeName(std::int32_t difficultyCode);
};

} // namespace velquin
