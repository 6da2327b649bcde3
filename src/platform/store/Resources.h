// Packed resources: texts shipped with the app, read by path relative to the resource folder
// (App().resourceFolder), with the ".json" ending optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquin::platform::Resources {

/// The text at `path` ("LocalizedText/localizedText_English"), or nothing when none is packed.
/// `path` is tried as given and then with ".json"; a path that leaves the resource folder
/// ("..", absolute) is refused.
std::optional<std::string> LoadText(std::string_view path);

} // namespace velquin::platform::Resources
