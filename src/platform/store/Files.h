// The file system as the system uses it: the persistent data folder, folders, whole-file reads
// with a size bound, writes, appends, existence and deletion. Every call reports failure by its
// result (false, nothing) and never throws; callers warn.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::platform::Files {

/// The persistent data folder (App().dataFolder).
std::filesystem::path DataFolder();

bool DirectoryExists(const std::filesystem::path& dir);
/// Creates the folder and its parents; true when it exists afterwards.
bool CreateDirectory(const std::filesystem::path& dir);
/// Full paths of the regular files directly inside `dir`, sorted by name; empty when none.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& dir);
bool Exists(const std::filesystem::path& file);
/// The whole file, or nothing when it cannot be read or is larger than `maxBytes`.
std::optional<std::string> ReadAll(const std::filesystem::path& file,
                                   std::size_t maxBytes = 64u * 1024u * 1024u);
/// Replaces the file's contents; true only when every byte was written and the file closed.
bool WriteAll(const std::filesystem::path& file, std::string_view contents);
/// Adds to the end of the file (creating it); true only when every byte was written.
bool Append(const std::filesystem::path& file, std::string_view contents);
/// True when the file is gone afterwards.
bool Delete(const std::filesystem::path& file);

} // namespace velquin::platform::Files
