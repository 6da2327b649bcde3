// `velquin --export-history FILE`: writes the history of games of a data folder as CSV and
// exits, without opening a window or a screen. A data folder without a history gives the
// header alone.
#pragma once

#include <filesystem>

namespace velquin::host {

/// Writes `dataFolder`'s history to `file`; says what it did on standard output (a problem on
/// standard error) and returns the exit status: 0 when the file was written, 1 otherwise.
int ExportHistoryCommand(const std::filesystem::path& dataFolder, const std::filesystem::path& file);

} // namespace velquin::host
