/*
 * Wraps the standard file library so that failures come back as results. Queries use the
 * error_code overloads, and the streams are checked by their state. CreateDirectory and Delete
 * look at the disk afterwards instead of trusting the call's own return value, while WriteAll and
 * Append share WriteWithMode and differ only in open mode.
 */
#include "platform/store/Files.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/app/App.h"

namespace velquin::platform::Files {

namespace fs = std::filesystem;

fs::path DataFolder() { return App().dataFolder; }

bool DirectoryExists(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

bool CreateDirectory(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories returns false for a folder that was already there, which counts as
    // success here.
    return DirectoryExists(dir);
}

std::vector<fs::path> ListFiles(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code keeps one entry whose type cannot be read from ending the whole listing.
        std::error_code typeEc;
        if (it->is_regular_file(typeEc))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Exists(const fs::path& file)
{
    std::error_code ec;
    return fs::exists(file, ec);
}

std::optional<std::string> ReadAll(const fs::path& file, std::size_t maxBytes)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // The bound is checked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > maxBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string contents(static_cast<std::size_t>(size), '\0');
    in.read(contents.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives fewer bytes; the unused zeros are cut off.
    contents.resize(static_cast<std::size_t>(in.gcount()));
    return contents;
}

namespace {
bool WriteWithMode(const fs::path& file, std::string_view contents, std::ios::openmode mode)
{
    std::ofstream out(file, std::ios::binary | mode);
    if (!out)
        return false;
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Buffered bytes may fail only when they reach the system, so the state is read after the
    // flush and again after the close.
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    return written && !out.fail();
}
} // namespace

bool WriteAll(const fs::path& file, std::string_view contents)
{
    return WriteWithMode(file, contents, std::ios::trunc);
}

bool Append(const fs::path& file, std::string_view contents)
{
    return WriteWithMode(file, contents, std::ios::app);
}

bool Delete(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
    return !Exists(file);
}

} // namespace velquin::platform::Files
