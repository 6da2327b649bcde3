// What the glass simulator prints: every message it sends ("->") and receives ("<-"), and notes
// ("##"), one per line on standard output, each with the seconds since the simulator started.
// Bytes outside printable ASCII are shown as \xNN (a backslash as \\), so a line of binary
// garbage stays one line on the terminal.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace velquin::glasssim {

class Transcript {
public:
    Transcript();

    void Sent(std::string_view line);
    void Received(std::string_view line);
    void Note(std::string_view text);
    /// Seconds since the simulator started.
    double Elapsed() const;

    /// `bytes` with everything outside printable ASCII as \xNN and a backslash as \\.
    static std::string Escape(std::string_view bytes);

private:
    void Print(std::string_view tag, std::string_view text);

    std::chrono::steady_clock::time_point m_start;
};

} // namespace velquin::glasssim
