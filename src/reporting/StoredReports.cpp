/*
 * Tracks the stored report files on disk together with what this run knows about them. OwnFolder
 * comes before any resend or removal, because it takes the lock between processes and clears
 * leftovers. List then gives the candidates, while two sets in memory record which files are not
 * to be sent and which are being removed. These sets are not written to disk, so a restart forgets
 * them. New files arrive through SaveInBackground, and refused ones leave through SetAside.
 */
#include "reporting/StoredReports.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/engine/StaticReset.h"
#include "platform/store/Files.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/DurableFile.h"
#include "reporting/Properties.h"
#include "reporting/ReportType.h"

namespace velquin {

namespace fs = std::filesystem;

namespace {
// Holds files marked as impossible to send as well as links found by List, where membership also
// keeps the warning from being repeated.
std::set<fs::path> s_unsendable;
std::set<fs::path> s_removing;
int s_lockFd { -1 };
// Remembers a failed attempt to take the lock, so later calls to OwnFolder neither try nor warn
// again.
bool s_lockRefused { false };

platform::StaticReset s_reset([] {
    s_unsendable.clear();
    s_removing.clear();
    // Closing the descriptor releases the lock, and clearing both lock fields lets the next
    // OwnFolder try afresh.
    if (s_lockFd >= 0)
        ::close(s_lockFd);
    s_lockFd = -1;
    s_lockRefused = false;
});

bool Trace() { return Utils::TraceReportTransmission; }

std::string EnsureFolder(const fs::path& folder)
{
    const std::string dir = folder.string();
    if (!platform::Files::DirectoryExists(dir)) {
        platform::Files::CreateDirectory(dir);
        Shared::OptionalTrace(Trace(), "Created: " + dir);
    }
    return dir;
}

/// The temporary files of saves that a crash or kill cut short: none holds a stored report.
void RemoveLeftovers()
{
    std::error_code noThrow;
    // The error-code forms keep a folder that cannot be read from throwing; the loop simply ends
    // at the first error.
    for (fs::directory_iterator it(StoredReports::FailuresDir(), noThrow), end; !noThrow && it != end;
         it.increment(noThrow)) {
        // A link is passed over even when its name looks temporary, so only real leftovers are
        // deleted.
        if (!DurableFile::IsTemporary(it->path()) || fs::is_symlink(it->symlink_status(noThrow)))
            continue;
        std::error_code ec;
        if (fs::remove(it->path(), ec))
            Shared::OptionalTrace(true, "Removed the leftover of an interrupted save: " + it->path().string());
    }
}
} // namespace

std::string StoredReports::FailuresDir() { return EnsureFolder(platform::Files::DataFolder() / "ReportingFailures"); }

std::string StoredReports::RefusedDir() { return EnsureFolder(platform::Files::DataFolder() / "ReportingRefused"); }

std::string StoredReports::PathOf(std::int64_t nTicks, std::string_view strType)
{
    // Ticks 123 with type "Error" give a file named "123.Error". HaveAt builds the same form, so
    // the two must change together.
    return FailuresDir() + "/" + std::to_string(nTicks) + "." + std::string(strType);
}

std::vector<fs::path> StoredReports::List()
{
    // Files in s_removing may still be on disk, so they are filtered out here; otherwise a report
    // already sent could be picked up again.
    auto files = platform::Files::ListFiles(FailuresDir());
    std::erase_if(files, [](const fs::path& file) {
        if (DurableFile::IsTemporary(file) || s_removing.contains(file))
            return true;
        std::error_code noThrow;
        // symlink_status looks at the entry itself; plain status would follow the link and report
        // on its target.
        if (!fs::is_symlink(fs::symlink_status(file, noThrow)))
            return false;
        // A link could make a resend read, send and remove a file outside the folder.
        if (s_unsendable.insert(file).second)
            Shared::Warn("The failures folder holds a link, " + file.string() +
                         ": it is skipped, and it and its target are left alone.");
        return true;
    });
    return files;
}

std::size_t StoredReports::CountSendable()
{
    // List has already dropped links, temporary files and pending removals, so only files marked
    // unsendable remain to be subtracted.
    const auto files = List();
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const fs::path& file) { return !s_unsendable.contains(file); }));
}

bool StoredReports::HaveAt(std::int64_t nTicks)
{
    // Asking for each type's exact name costs the same however many files the folder holds.
    const std::string prefix = FailuresDir() + "/" + std::to_string(nTicks) + ".";
    // Relies on the enum values running without gaps from Unassigned to SetDeviceUser. A kind
    // added after the last one is not looked for until this bound moves.
    for (auto type = static_cast<std::int32_t>(ReportType::Unassigned);
         type <= static_cast<std::int32_t>(ReportType::SetDeviceUser); ++type) {
        std::error_code noThrow;
        // Only regular files count, so a link with a matching name does not. A file marked as
        // being removed still counts while it is on disk.
        if (fs::is_regular_file(fs::symlink_status(prefix + ReportTypeName(static_cast<ReportType>(type)), noThrow)))
            return true;
    }
    return false;
}

bool StoredReports::Inside(const std::string& path)
{
    // Compares the path's text without touching the file, so a missing file can pass.
    // "sub/123.Error" below the folder fails, as its parent is "sub".
    const fs::path file(path);
    return file.has_filename() && file.filename() != ".." && file.filename() != "." &&
           file.parent_path() == fs::path(FailuresDir());
}

bool StoredReports::IsUnsendable(const fs::path& file) { return s_unsendable.contains(file); }
void StoredReports::MarkUnsendable(const fs::path& file) { s_unsendable.insert(file); }
// Each mark needs a matching DoneRemoving. Without it the path stays hidden from List and
// RemovalsPending stays true.
void StoredReports::MarkRemoving(const fs::path& file) { s_removing.insert(file); }
void StoredReports::DoneRemoving(const fs::path& file) { s_removing.erase(file); }
bool StoredReports::RemovalsPending() { return !s_removing.empty(); }

bool StoredReports::SetAside(const fs::path& file, const std::string& why)
{
    const fs::path target = fs::path(RefusedDir()) / file.filename();
    std::error_code ec;
    // The target is checked first because rename replaces an existing file, which would lose a
    // report set aside earlier. The comma expression then makes the rename's own error decide.
    if (fs::exists(target, ec) || (fs::rename(file, target, ec), ec)) {
        s_unsendable.insert(file);
        Shared::Warn("The service refused the stored report " + file.string() + " for good (" + why +
                     ") and it could not be set aside in " + RefusedDir() + ": it stays, and is not sent again.");
        return false;
    }
    Shared::Warn("The service refused the stored report " + file.string() + " for good (" + why +
                 "): it is kept in " + target.string() + " and not sent again.");
    return true;
}

fs::path StoredReports::LockPath() { return platform::Files::DataFolder() / "ReportingFailures.lock"; }

// The lock belongs to the open descriptor, so it is held as long as s_lockFd stays open, and the
// system drops it when the process ends.
bool StoredReports::OwnFolder()
{
    if (s_lockFd >= 0)
        return true;
    // A refusal is final for this run: even if the other app exits, the lock is not tried again
    // until the static reset.
    if (s_lockRefused)
        return false;
    FailuresDir(); // the data folder exists from here on
    const fs::path path = LockPath();
    // O_NOFOLLOW makes the open fail on a link in place of the lock file, and O_CLOEXEC keeps the
    // descriptor, and with it the lock, out of programs started by exec.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may overwrite errno before the message is built.
        const int why = errno;
        if (fd >= 0)
            ::close(fd);
        s_lockRefused = true;
        Shared::Warn(std::string("Another running app uses the data folder ") + platform::Files::DataFolder().string() +
                     (why == EWOULDBLOCK ? "" : " (its lock cannot be taken: " + std::string(std::strerror(why)) + ")") +
                     ": this one leaves the stored reports alone.");
        return false;
    }
    s_lockFd = fd;
    // Done only with the lock in hand, since a temporary file could otherwise belong to a save
    // that another running app has not finished.
    RemoveLeftovers();
    return true;
}

// Text and path are by value and the flag is shared, so the write can finish and record its result
// even if the caller has let go of them.
platform::Routine StoredReports::SaveInBackground(std::string rendering, std::string path, std::shared_ptr<bool> saved)
{
    Shared::OptionalTrace(Properties::m_bLocalTraceFlag, "Saving property data: " + rendering + ", to: " + path);
    auto write = BackgroundWriter::Append(path, rendering + "\n");
    // The result and error of the write are read only after this wait.
    co_await write;
    *saved = write.Ok();
    if (!*saved)
        Shared::ReportException("In Properties.SaveProperties(" + path + ")",
                                std::system_error(write.Error(), "cannot write " + path));
}

} // namespace velquin
