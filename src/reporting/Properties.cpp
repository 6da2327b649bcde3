/*
 * Keeps the pairs in a vector, which fixes their order, and a hash map from each key to its
 * position there, so a lookup needs no scan. The two must change together: adding appends to both,
 * and removing shifts the later positions. Saving renders the pairs in vector order with the
 * delimiter after each key and each value; loading splits at the delimiter and passes the pieces
 * through AddProperty, so keys already in the set win. FileValue and ValueFromFile are each
 * other's inverse, which lets a value hold the delimiter itself.
 */
#include "reporting/Properties.h"

#include <sodium.h>
#include <system_error>

#include "foundation/Shared.h"
#include "platform/engine/StaticReset.h"
#include "reporting/DurableFile.h"

namespace velquin {

bool Properties::m_bLocalTraceFlag { false };

namespace {
platform::StaticReset s_reset([] { Properties::m_bLocalTraceFlag = false; });

constexpr std::size_t kLogValueChars = 72;

/// The byte length of the first `chars` UTF-8 characters of `text` (all of it when shorter).
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t chars)
{
    // Counts characters by their first bytes and stops at the start of the one after the last
    // kept, so a cut never splits a character. For "aéb" and 2 characters the starts are at bytes
    // 0, 1 and 3, and the result is 3.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) { // not a continuation byte: a character starts here
            if (seen == chars)
                return i;
            ++seen;
        }
    }
    return text.size();
}
/// A value as a file holds it: whole, or in base64 after the marker when it holds the
/// delimiter (or starts with the marker), so that any text a person types survives.
std::string FileValue(const std::string& value)
{
    // The rfind from position 0 tests the prefix only. A plain value that starts with the marker
    // must be encoded too, or loading would try to decode it. The base64 alphabet has none of the
    // delimiter's characters, so the encoded form cannot be split.
    if (value.find(Properties::DELIMITER) == std::string::npos && value.rfind(Properties::ENCODED, 0) != 0)
        return value;
    // The length macro counts the closing NUL: a value of 5 bytes needs 8 characters plus 1, so 9
    // are allocated and 8 remain after the resize.
    std::string encoded(sodium_base64_ENCODED_LEN(value.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(value.data()),
                      value.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1); // the closing NUL
    return std::string(Properties::ENCODED) + encoded;
}

std::string ValueFromFile(std::string_view value, const std::string& path)
{
    if (value.rfind(Properties::ENCODED, 0) != 0)
        return std::string(value);
    const std::string_view encoded = value.substr(Properties::ENCODED.size());
    // Four characters decode to three bytes, and the extra 3 cover a partial last group. For 8
    // characters that is 9 bytes of room; the resize below trims it to the length actually
    // decoded, as padding makes it shorter.
    std::string decoded(encoded.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), encoded.data(),
                          encoded.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        Shared::Warn("A value in " + path + " is marked as base64 but is not: it is read as written.");
        return std::string(value);
    }
    decoded.resize(length);
    return decoded;
}
} // namespace

Properties* Properties::AddProperty(const std::string& strPropertyName,
                                    const std::optional<std::string>& strPropertyValue)
{
    if (!strPropertyValue) {
        Shared::Warn("In a call to AddProperty() " + strPropertyName + " contains a null value");
        return nullptr;
    }
    if (strPropertyName.find(DELIMITER) != std::string::npos) {
        Shared::Warn("In a call to AddProperty() strPropertyName contains the DELIMITER which is dissallowed.");
        return nullptr;
    }
    // An existing key is not an error: the set is returned unchanged, unlike the nullptr of the
    // two refusals above.
    if (m_index.count(strPropertyName) != 0) {
        Shared::OptionalTrace(true, "Property: " + strPropertyName +
                                        " already exists.  Call RemProperty() first if you want to replace it.");
        return this;
    }
    // The size before the append is the position the new pair is about to take, so this line must
    // come before the emplace_back.
    m_index.emplace(strPropertyName, m_mKeyValuePairs.size());
    m_mKeyValuePairs.emplace_back(strPropertyName, *strPropertyValue);
    return this;
}

Properties* Properties::AddProperty(const std::string& strPropertyName, std::int32_t nPropertyValue)
{
    return AddProperty(strPropertyName, std::optional<std::string>(std::to_string(nPropertyValue)));
}

std::string Properties::RemProperty(const std::string& strPropertyName)
{
    const auto found = m_index.find(strPropertyName);
    if (found == m_index.end())
        return std::string(UNKNOWN);
    // Copied out because the map entry it comes from is erased before the shift below still needs
    // it.
    const std::size_t at = found->second;
    std::string value = std::move(m_mKeyValuePairs[at].second);
    m_mKeyValuePairs.erase(m_mKeyValuePairs.begin() + static_cast<std::ptrdiff_t>(at));
    m_index.erase(found);
    // Each pair behind the gap has moved one place forward. Removing position 1 of three leaves
    // the last pair at 1, so its entry goes from 2 to 1. This makes a removal linear in the size
    // of the set.
    for (auto& [key, position] : m_index)
        if (position > at)
            --position;
    return value;
}

std::string Properties::GetPropertyValue(const std::string& strPropertyName) const
{
    const auto found = m_index.find(strPropertyName);
    // Absence is told by comparing the result with UNKNOWN, as the resend pass does; an empty
    // result means the key is there with an empty value.
    return found == m_index.end() ? std::string(UNKNOWN) : m_mKeyValuePairs[found->second].second;
}

std::vector<std::string> Properties::GetPropertyKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_mKeyValuePairs.size());
    for (const auto& pair : m_mKeyValuePairs)
        keys.push_back(pair.first);
    return keys;
}

std::string Properties::ToMultilineString(bool bForSerialization) const
{
    std::string text;
    for (const auto& [key, value] : m_mKeyValuePairs) {
        if (bForSerialization) {
            text += key;
            text += DELIMITER;
            text += value.empty() ? std::string(EMPTY) : FileValue(value);
            text += DELIMITER;
        } else {
            text += key;
            text += " = ";
            const std::size_t cut = Utf8PrefixBytes(value, kLogValueChars);
            if (cut < value.size()) {
                text.append(value, 0, cut);
                text += " ...";
            } else {
                text += value;
            }
            text += "\n";
        }
    }
    return text;
}

bool Properties::SavePropertiesToFile(const std::string& strFilePath) const
{
    const std::string rendering = ToMultilineString(true);
    Shared::OptionalTrace(m_bLocalTraceFlag, "Saving property data: " + rendering + ", to: " + strFilePath);
    std::error_code error;
    // The newline follows the last delimiter, so on loading it forms a piece of its own and does
    // not become part of the last value.
    if (DurableFile::AppendWhole(strFilePath, rendering + "\n", error))
        return true;
    Shared::ReportException("In Properties.SaveProperties(" + strFilePath + ")",
                            std::system_error(error, "cannot write " + strFilePath));
    return false;
}

void Properties::LoadPropertiesFromFile(const std::string& strFilePath)
{
    std::error_code error;
    const auto text = DurableFile::ReadBounded(strFilePath, DurableFile::kMaxBytes, error);
    if (!text) {
        // The size limit gets its own wording, since the file may be perfectly readable; other
        // failures share the second text.
        const std::string why = error == std::errc::file_too_large
                                    ? "larger than " + std::to_string(DurableFile::kMaxBytes) + " bytes: " + strFilePath
                                    : "cannot read " + strFilePath;
        Shared::ReportException("In Properties.LoadPropertiesFromFile() EXCEPTION: ", std::system_error(error, why));
        return;
    }
    Shared::OptionalTrace(m_bLocalTraceFlag, "Loading Properties from: " + strFilePath + ", DATA: " + *text);

    // The pieces are views into the text read above, so it must stay alive and unchanged until the
    // pairs have been added.
    std::vector<std::string_view> pieces;
    const std::string_view all(*text);
    for (std::size_t from = 0; from <= all.size();) {
        const std::size_t at = all.find(DELIMITER, from);
        const std::size_t end = at == std::string_view::npos ? all.size() : at;
        // Skips empty pieces, such as the one after a delimiter that ends the text. An empty file
        // gives no pieces at all.
        if (end > from)
            pieces.push_back(all.substr(from, end - from));
        if (at == std::string_view::npos)
            break;
        from = at + DELIMITER.size();
    }
    // Integer division drops an unpaired last piece. The text "a$~#!@1$~#!@\n" splits into "a",
    // "1" and the newline: 3 / 2 is 1 pair, and the newline is ignored.
    const std::size_t pairs = pieces.size() / 2;
    Shared::OptionalTrace(m_bLocalTraceFlag, "key-value pair count: " + std::to_string(pairs));
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::string_view value = pieces[2 * i + 1];
        AddProperty(std::string(pieces[2 * i]),
                    std::optional<std::string>(value == EMPTY ? std::string() : ValueFromFile(value, strFilePath)));
    }
    // Tested here as well so that the whole set is rendered only when the trace is on.
    if (m_bLocalTraceFlag)
        Shared::OptionalTrace(true, "LoadPropertiesFromFile(" + strFilePath + ") extracted:\n-------------\n" +
                                        ToMultilineString(false) + "\n-------------\n");
}

bool Properties::RemovePropertiesFile(const std::string& strFilePath)
{
    std::error_code ec;
    std::filesystem::remove(strFilePath, ec);
    // Success is judged by what is left, so a file that was never there counts as removed. The
    // exists call must run before ec is read: it replaces the removal's error with its own, and a
    // path whose state cannot be determined gives false.
    return !std::filesystem::exists(strFilePath, ec) && !ec;
}

} // namespace velquin
