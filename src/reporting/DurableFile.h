// Crash-safe writes and bounded reads of the small report files. A line is added by writing the
// whole new contents to a temporary file in the same folder, flushing it to disk, renaming it
// over the target and flushing the folder, so after a crash or power loss the file holds either
// its old contents or its new ones, never a part. Not a general file layer: reads are bounded
// and files are expected to be small.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velquin::DurableFile {

/// The largest file that is read (and rewritten) whole: 1 MiB.
inline constexpr std::size_t kMaxBytes = 1024u * 1024u;

/// Adds `text` to the end of `file`, creating it when missing, so that the change appears whole
/// or not at all. A file larger than kMaxBytes is appended to in place and flushed instead.
/// Success only when every byte was written, flushed to disk and closed; `error` says why not.
bool AppendWhole(const std::filesystem::path& file, std::string_view text, std::error_code& error);

/// The whole file when it is a regular file of at most `maxBytes`; nothing otherwise, with
/// `error` set (std::errc::file_too_large for a larger file). Never reads past the bound.
std::optional<std::string> ReadBounded(const std::filesystem::path& file, std::size_t maxBytes,
                                       std::error_code& error);

/// True for the temporary files AppendWhole writes; a crash may leave one behind, and it never
/// holds a report that was stored.
bool IsTemporary(const std::filesystem::path& file);

} // namespace velquin::DurableFile
