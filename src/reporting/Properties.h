// An ordered set of named text values: the unit of a report, in memory and on disk. It renders
// itself for the log and as one line of a report file ("key$~#!@value$~#!@...\n"), and saves
// and loads that line. Transmission is ReportProperties; this class knows nothing of HTTP.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velquin {

class Properties {
public:
    /// Switch of this class's optional traces.
    static bool m_bLocalTraceFlag;
    /// Returned for a key that is not in the set.
    static constexpr std::string_view UNKNOWN { "<unknown>" };
    /// Separator of the file format; no key may contain it. A value that does (a person typed it)
    /// is written to a file as ENCODED followed by its base64 form, and read back whole.
    static constexpr std::string_view DELIMITER { "$~#!@" };
    /// Marks a value written in base64 in a file: one holding DELIMITER or starting with this.
    static constexpr std::string_view ENCODED { "<base64>" };
    /// Written to a file in place of an empty value.
    static constexpr std::string_view EMPTY { "<empty>" };

    Properties() = default;
    virtual ~Properties() = default;
    Properties(const Properties&) = default;
    Properties& operator=(const Properties&) = default;

    /// Adds the pair unless the value is absent or the name holds DELIMITER (warned, returns
    /// nullptr). An existing key keeps its value (traced) and the set is returned.
    Properties* AddProperty(const std::string& strPropertyName, const std::optional<std::string>& strPropertyValue);
    /// Adds the decimal text of the integer.
    Properties* AddProperty(const std::string& strPropertyName, std::int32_t nPropertyValue);
    /// Removes the key and returns its value; UNKNOWN, with nothing changed, when absent.
    std::string RemProperty(const std::string& strPropertyName);
    /// The value, or UNKNOWN when the key is absent.
    std::string GetPropertyValue(const std::string& strPropertyName) const;
    /// A copy of the keys, in set order.
    std::vector<std::string> GetPropertyKeys() const;
    std::size_t Count() const { return m_mKeyValuePairs.size(); }

    /// The file rendering (true) or the log rendering, values cut after 72 characters (false).
    std::string ToMultilineString(bool bForSerialization) const;

    /// Adds the file rendering and "\n" to the file, which appears whole or not at all. True
    /// only when written, flushed and closed; a failure is reported in the log.
    bool SavePropertiesToFile(const std::string& strFilePath) const;
    /// Adds every pair the file holds (existing keys keep their values). A missing, unreadable
    /// or oversized (over 1 MiB) file is reported in the log and adds nothing.
    void LoadPropertiesFromFile(const std::string& strFilePath);
    /// Deletes the file if there is one; true when no file remains at the path.
    static bool RemovePropertiesFile(const std::string& strFilePath);

private:
    std::vector<std::pair<std::string, std::string>> m_mKeyValuePairs;
    std::unordered_map<std::string, std::size_t> m_index; ///< key to position in m_mKeyValuePairs
};

} // namespace velquin
