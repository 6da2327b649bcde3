// The stored reports an earlier run leaves, for the resend benchmarks: feedback reports in the
// failures folder as a failed first attempt stores them, each named after its own tick count.
// A service keeps a report sent again under the same name (its Idempotency-Key) once, so each
// round of a benchmark stores names of its own.
#pragma once

#include <cstdint>
#include <string>

#include "reporting/Properties.h"
#include "reporting/ReportProperties.h"

namespace velquin::bench {

/// Stores `count` feedback reports named after the ticks `firstTicks` onwards.
inline void StoreFeedbackReports(int count, std::int64_t firstTicks)
{
    const std::string dir = ReportProperties::GetReportFailuresDir();
    for (int i = 0; i < count; ++i) {
        const std::string path = dir + "/" + std::to_string(firstTicks + i) + ".Feedback";
        Properties report;
        report.AddProperty("email", std::string("parent@example.org"));
        report.AddProperty("subject", std::string("Hello"));
        report.AddProperty("message", std::string("The game was fun"));
        report.AddProperty("path", path);
        report.AddProperty("reportType", std::string("Feedback"));
        report.AddProperty("originalTimestamp", std::string("12/17/2024 02:40:00"));
        report.SavePropertiesToFile(path);
    }
}

} // namespace velquin::bench
