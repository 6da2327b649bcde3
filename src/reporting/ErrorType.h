// The kinds of failure an error report describes. An error report carries the member's name in
// its "errorType" field; only ReportTransmission is produced, the rest are reserved names.
#pragma once

#include <cstdint>
#include <string>

namespace velquin {

enum class ErrorType : std::int32_t {
    Unassigned = 0,
    ReportTransmission = 1,
    EmotionChoiceProcessingDelay = 2,
    GyroscopeMalfunction = 3,
};

/// The member's name ("ReportTransmission"); the decimal value for a value that names no member.
std::string ErrorTypeName(ErrorType type);

} // namespace velquin
