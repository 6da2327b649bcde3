/*
 * Turns an error kind into the text a report carries; a value cast from an unlisted integer, such
 * as 7, falls past the switch and gives "7".
 */
#include "reporting/ErrorType.h"

namespace velquin {

std::string ErrorTypeName(ErrorType type)
{
    switch (type) {
    case ErrorType::Unassigned: return "Unassigned";
    case ErrorType::ReportTransmission: return "ReportTransmission";
    case ErrorType::EmotionChoiceProcessingDelay: return "EmotionChoiceProcessingDelay";
    case ErrorType::GyroscopeMalfunction: return "GyroscopeMalfunction";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

} // namespace velquin
