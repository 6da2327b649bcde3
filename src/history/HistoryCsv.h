// The history as CSV, one row per game, oldest first: child_id, child_name, started_at,
// ended_at (ISO 8601; empty for a game the app never saw end), seconds, rounds, right, wrong,
// skipped, gems, ended_by (time_up, parent, glass, unfinished), then right_<emotion> and
// wrong_<emotion> for every emotion of the game (and any other found in the history). Fields
// are quoted as RFC 4180 says when they need it; lines end in CRLF.
//
// Used by `velquin --export-history FILE` and the Progress screen's Export button.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "history/GameRecord.h"

namespace velquin {

class HistoryStore;

struct ExportResult {
    bool ok { false };
    std::size_t games { 0 };
    std::string problem; ///< why it failed, one line
};

/// The CSV text of `games` (any order; written oldest first).
std::string HistoryCsv(std::vector<GameRecord> games);

/// Writes every game of `store` to `file` (a new file beside it first, then renamed over it).
ExportResult ExportHistory(HistoryStore& store, const std::filesystem::path& file);

} // namespace velquin
