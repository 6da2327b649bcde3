// The folder of stored reports ("ReportingFailures" in the data folder): where a report's files
// are, which files a resend may read, the files being removed, the folder "ReportingRefused"
// beside it for reports the service refused for good, and the lock that keeps two running apps
// from sending the same stored reports. Not the files' format (Properties) and not the sending.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Routine.h"

namespace velquin {

class StoredReports {
public:
    /// The failures folder (created when missing), without a trailing separator.
    static std::string FailuresDir();
    /// The folder of reports refused for good (created when missing).
    static std::string RefusedDir();
    /// "<failures folder>/<ticks>.<type>".
    static std::string PathOf(std::int64_t nTicks, std::string_view strType);

    /// The stored report files in listing order: temporary files of an interrupted save, files
    /// being removed and links (warned about once) left out.
    static std::vector<std::filesystem::path> List();
    /// Stored files a resend may still send (not found unsendable in this run).
    static std::size_t CountSendable();
    /// True when the backup or error report of a report made at `nTicks` exists.
    static bool HaveAt(std::int64_t nTicks);
    /// True when `path` names a file directly inside the failures folder.
    static bool Inside(const std::string& path);

    /// Files that cannot be sent, warned about once in this run.
    static bool IsUnsendable(const std::filesystem::path& file);
    static void MarkUnsendable(const std::filesystem::path& file);
    /// A sent file whose removal runs on the I/O thread: gone for every listing meanwhile.
    static void MarkRemoving(const std::filesystem::path& file);
    static void DoneRemoving(const std::filesystem::path& file);
    static bool RemovalsPending();

    /// Moves a report the service refused for good into the refused folder, warning once;
    /// false (warned) when it cannot be moved, and it then stays unsendable for this run.
    static bool SetAside(const std::filesystem::path& file, const std::string& why);

    /// True when this process holds the data folder's lock, taking it on the first call; a
    /// process that does not hold it never resends or removes a stored report. Taking it
    /// removes the temporary files an interrupted save left behind.
    static bool OwnFolder();
    /// The lock file of the data folder.
    static std::filesystem::path LockPath();

    /// Writes `rendering` and "\n" to `path` on the I/O thread; `saved` gets the result, and a
    /// failure is reported in the log.
    static platform::Routine SaveInBackground(std::string rendering, std::string path, std::shared_ptr<bool> saved);
};

} // namespace velquin
