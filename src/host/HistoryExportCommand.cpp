/*
 * Chooses between two ways of writing the CSV: a bare header when the data folder has no history
 * file, or an export through the store when it has one. Both fill the same result, which alone
 * decides the closing message and the exit status.
 */
#include "host/HistoryExportCommand.h"

#include <fstream>
#include <iostream>

#include "history/HistoryCsv.h"
#include "history/HistoryStore.h"

namespace velquin::host {

namespace fs = std::filesystem;

int ExportHistoryCommand(const fs::path& dataFolder, const fs::path& file)
{
    const fs::path history = dataFolder / HistoryStore::kFileName;
    ExportResult result;
    std::error_code error;
    if (!fs::exists(history, error)) {
        // No game was ever kept there: the columns alone, and no history file made for it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << HistoryCsv({});
        // A failed open leaves the stream in its failed state, so this one test after the flush
        // covers opening, writing and flushing.
        result.ok = static_cast<bool>(out.flush());
        if (!result.ok)
            result.problem = "cannot write " + file.string();
    } else {
        HistoryStore store(history);
        result = ExportHistory(store, file);
        // Warnings are printed whether or not the export succeeded, and do not alter the exit
        // status.
        for (const std::string& warning : store.TakeWarnings())
            std::cerr << "velquin: " << warning << "\n";
    }
    if (!result.ok) {
        std::cerr << "velquin: the history was not exported: " << result.problem << "\n";
        return 1;
    }
    std::cout << "Exported " << result.games << (result.games == 1 ? " game" : " games") << " of " << dataFolder.string()
              << " to " << file.string() << "\n";
    return 0;
}

} // namespace velquin::host
