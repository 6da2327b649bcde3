/*
 * Builds a short multi-line text from the game's global counters, the glass id, the list of stored
 * reports and the paths of the saved pictures. The counters are read at the moment of the call, so
 * they must still hold the run's values then.
 */
#include "host/RunAccount.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/store/Files.h"
#include "reporting/StoredReports.h"

namespace velquin::host {

namespace fs = std::filesystem;

std::string RunAccount(const std::vector<std::string>& pictures)
{
    std::string text = "velquin: the run in short:\n";
    text += "  paired with a glass: ";
    text += GlobalVariables::pairedWithDevice
                ? "yes" + (Utils::GlassId.empty() ? std::string() : " (" + Shared::Visible(Utils::GlassId) + ")")
                : std::string("no");
    text += "\n  rounds played: " + std::to_string(GlobalVariables::roundNumber) + " (" +
            std::to_string(GlobalVariables::numberCorrect) + " right, " +
            std::to_string(GlobalVariables::numberIncorrect) + " wrong), gems: " +
            std::to_string(GlobalVariables::totalGems) + "\n";
    const fs::path failures = platform::Files::DataFolder() / "ReportingFailures";
    std::error_code ec;
    const std::size_t stored = StoredReports::List().size();
    text += "  reports kept for resending: " + std::to_string(stored);
    // The folder is named only when at least one report is kept; otherwise the line ends at the 0.
    if (stored > 0)
        text += " in " + failures.string();
    text += "\n";
    // Holds each folder once, sorted: a/1.png and a/2.png give one entry. With no pictures the
    // line ends at its count.
    std::set<std::string> folders;
    for (const auto& picture : pictures)
        folders.insert(fs::absolute(fs::path(picture), ec).parent_path().string());
    text += "  pictures: " + std::to_string(pictures.size());
    for (const auto& folder : folders)
        text += (folder == *folders.begin() ? " in " : ", ") + folder;
    text += "\n";
    return text;
}

} // namespace velquin::host
