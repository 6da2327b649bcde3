// Small services every subsystem uses: the trace functions through which all diagnostic output
// goes (one log call each, texts beginning with a line break), and, as they are added, the
// shared helpers and the link protocol's vocabulary.
#pragma once

#include <string>
#include <string_view>

namespace velquin {

class Shared {
public:
    /// Logs "\n" + text when `bLocalFlag` is set; nothing otherwise.
    static void OptionalTrace(bool bLocalFlag, std::string_view strMessage);
    /// Logs "\n***** " + text.
    static void AlwaysTrace(std::string_view strMessage);
    /// Logs "\nDEVELOPER WARNING: " + text.
    static void Warn(std::string_view strMessage);
};

} // namespace velquin
