// The first attempts between sending their request and having their report safe. When the app
// is paused or quits, those still waiting for an answer are stored as a failed attempt would be
// (the backup, then the error report), so that none is lost; one stored this way that gets
// through after all removes its files again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velquin {

class ReportProperties;

class AttemptsInFlight {
public:
    struct Attempt {
        std::shared_ptr<ReportProperties> report;
        std::string type;
        std::int64_t ticks { 0 };
        std::string adult;       ///< key of the adult the report was made for
        bool answered { false }; ///< the request ended (the attempt is being tracked)
        bool stored { false };   ///< stored by StoreAll
    };

    /// Registers an attempt whose request was just sent.
    static std::shared_ptr<Attempt> Add(std::shared_ptr<ReportProperties> report, std::string type, std::int64_t ticks,
                                        std::string adult);
    static void Remove(const std::shared_ptr<Attempt>& attempt);
    /// Stores every attempt still waiting, because the app quits (`bQuitting`) or is paused.
    /// When quitting, attempts that failed and are still being stored get their files too.
    static void StoreAll(bool bQuitting);
};

} // namespace velquin
