/*
 * Adds text to report files by replacing them whole, and reads them back within a size bound,
 * through plain POSIX calls. AppendWhole gets the old contents from ReadBounded, writes them with
 * the new text to a temporary file, syncs it, renames it over the target and syncs the folder; a
 * crash leaves old or new contents only because of that order. Files above kMaxBytes take the
 * AppendInPlace path instead. Failures come back as false or nullopt with the reason in `error`.
 */
#include "reporting/DurableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin::DurableFile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempSuffix = ".tmp";

// Must be called before any clean-up, since a later close or unlink may overwrite errno.
std::error_code LastError() { return { errno, std::generic_category() }; }

// A single write may take only part of the data: if 4 of 10 bytes go out, the loop goes on with
// the other 6. A call interrupted by a signal is repeated. The descriptor stays open on failure
// too, so the caller closes it.
bool WriteFully(int fd, std::string_view data, std::error_code& error)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = LastError();
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Closes the descriptor even when the flush fails, and then keeps the flush's error. A failing
// close counts as a failure as well, because some file systems report write errors only there.
bool SyncAndClose(int fd, std::error_code& error)
{
    bool ok = true;
    if (::fsync(fd) != 0) {
        error = LastError();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = LastError();
        ok = false;
    }
    return ok;
}

// A file name without a folder part has an empty parent path, which stands for the current
// directory.
bool SyncFolder(const fs::path& folder, std::error_code& error)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    return SyncAndClose(fd, error);
}

// Without O_CREAT the file must already exist; O_APPEND puts each write at its current end.
bool AppendInPlace(const fs::path& file, std::string_view text, std::error_code& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    if (!WriteFully(fd, text, error)) {
        ::close(fd);
        return false;
    }
    return SyncAndClose(fd, error);
}

} // namespace

// ".a.tmp" matches; "a.tmp" lacks the dot, and ".tmp" alone is too short.
bool IsTemporary(const fs::path& file)
{
    const std::string name = file.filename().string();
    return name.size() > kTempSuffix.size() && name.front() == '.' &&
           name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) == 0;
}

std::optional<std::string> ReadBounded(const fs::path& file, std::size_t maxBytes, std::error_code& error)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the regular-file test
    // below then turns it away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        error = LastError();
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(S_ISDIR(info.st_mode) ? std::errc::is_a_directory
                                                           : std::errc::invalid_argument);
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = LastError();
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        // The file may have grown since fstat: the bound holds for what is read.
        if (contents.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = std::make_error_code(std::errc::file_too_large);
            ::close(fd);
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    error.clear();
    return contents;
}

bool AppendWhole(const fs::path& file, std::string_view text, std::error_code& error)
{
    error.clear();
    std::string contents;
    struct stat info { };
    if (::stat(file.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = std::make_error_code(std::errc::is_a_directory);
            return false;
        }
        if (static_cast<std::uint64_t>(info.st_size) > kMaxBytes)
            return AppendInPlace(file, text, error);
        auto old = ReadBounded(file, kMaxBytes, error);
        if (!old) {
            // The file grew past the bound between the stat and the read, so it is treated like
            // one that was too large from the start.
            if (error == std::errc::file_too_large)
                return AppendInPlace(file, text, error);
            return false;
        }
        contents = std::move(*old);
    } else if (errno != ENOENT) {
        // Only a missing file counts as empty. Going on after another error would replace contents
        // that could not be read.
        error = LastError();
        return false;
    }
    contents.append(text);

    const fs::path folder = file.parent_path();
    // For "a/5.Error" in process 42 this is "a/.5.Error.42.tmp", the shape IsTemporary looks for.
    // It lies in the target's folder because rename can't cross file systems. The name is the same
    // for each append to one file in a process, so two such appends must not overlap.
    const fs::path temp = folder / ("." + file.filename().string() + "." + std::to_string(::getpid()) +
                                    std::string(kTempSuffix));
    ::unlink(temp.c_str()); // a leftover of an earlier crash of this same process id
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    if (!WriteFully(fd, contents, error)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // The contents must be on disk before the rename; otherwise a crash could leave the target's
    // name on a file with missing data.
    if (!SyncAndClose(fd, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = LastError();
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is only durable once the folder's entry is on disk as well.
    return SyncFolder(folder, error);
}

} // namespace velquin::DurableFile
