/*
 * Refuses an empty, absolute or climbing path, then reads the file at the path itself or, failing
 * that, the same name with .json appended.
 */
#include "platform/store/Resources.h"

#include "platform/app/App.h"
#include "platform/store/Files.h"

namespace velquin::platform::Resources {

namespace fs = std::filesystem;

std::optional<std::string> LoadText(std::string_view path)
{
    const fs::path relative { std::string(path) };
    if (relative.empty() || relative.is_absolute())
        return std::nullopt;
    for (const auto& part : relative)
        if (part == "..")
            return std::nullopt;
    const fs::path base = App().resourceFolder / relative;
    // A folder of that name is passed over, so it cannot hide the .json file beside it.
    if (auto text = Files::ReadAll(base); text && !fs::is_directory(base))
        return text;
    fs::path withJson = base;
    withJson += ".json";
    return Files::ReadAll(withJson);
}

} // namespace velquin::platform::Resources
