// The error report written beside a report whose first attempt failed: "<ticks>.Error" in the
// failures folder, with what failed and why, sent later like any stored report. Not the backup
// of the report itself (ReportTracking).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Routine.h"
#include "reporting/ErrorType.h"
#include "reporting/Properties.h"

namespace velquin {

class ErrorReports {
public:
    /// The caller's part of an error report about a failed `strReportType` report.
    static Properties Describe(const std::string& strReportType, const std::string& timestamp,
                               const std::string& errorMessage, const std::string& wwwText);
    /// Adds the reserved entries and the identifiers; `adult` is the key of the adult the failed
    /// report was made for (its error report goes out with the same credential).
    static void AddFields(Properties& properties, ErrorType errorType, std::int64_t nTimeStampTicks,
                          const std::string& adult);
    /// Writes the error report about a failure at `nTimeStampTicks` to "<ticks>.Error" on the I/O
    /// thread (nothing while error reports are suppressed).
    static platform::Routine Save(ErrorType errorType, Properties properties, std::int64_t nTimeStampTicks,
                                  std::string adult);
    /// The same, written before this call returns (the app is going).
    static void SaveNow(Properties properties, std::int64_t nTimeStampTicks, const std::string& adult);
};

} // namespace velquin
