// What follows a first attempt's answer: the trace of its outcome and, when it failed, the
// backup of the report ("<ticks>.<type>") and then the error report about it ("<ticks>.Error"),
// in that order, so that a kill between the two never leaves an error report without its report.
// Not the sending (ReportTransmission).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/net/Http.h"

namespace velquin {

class ReportProperties;

class ReportTracking {
public:
    /// Traces the outcome; on failure stores the backup of `report`, then the error report.
    /// `adult` is the key of the adult the report was made for.
    static platform::Routine Track(std::shared_ptr<ReportProperties> report, std::string strReportType,
                                   platform::HttpOutcome www, std::int64_t nTimeStampTicks, std::string adult);
    /// Stores `report` as its own backup on the I/O thread, without an error report (a report
    /// that waits for its adult to sign in again); `saved` gets the result.
    static platform::Routine StoreBackup(std::shared_ptr<ReportProperties> report, std::string strReportType,
                                         std::int64_t nTimeStampTicks, std::string adult, std::shared_ptr<bool> saved);
    /// Adds the reserved entries to `report` and saves it now; true when saved.
    static bool SaveBackupNow(ReportProperties& report, const std::string& strReportType, std::int64_t nTimeStampTicks,
                              const std::string& adult);
};

} // namespace velquin
