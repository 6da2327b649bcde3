// The packed promo clips as files: each small enough to keep in the repository, and each with a
// caption file for every language whose texts are that language's localized promo texts, so the
// captions cannot drift from the texts they are made from (resources/Video/make-promos).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velquin {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = VELQUIN_PACKED_RESOURCES;
constexpr const char* kLanguages[] = { "English", "German", "French", "Spanish", "Chinese" };
constexpr std::uintmax_t kLargestClip = 600 * 1024;

struct Clip {
    const char* file;
    const char* keys; ///< the prefix of its caption texts' keys
    double seconds;   ///< its length
} const kClips[] = {
    { "kv_promo_noaudio.mp4", "promo_kelvo_", 23.6 },
    { "orvid_promo_noaudio.mp4", "promo_orvid_", 16 },
    { "tamsel_promo.mp4", "promo_tamsel_", 16 },
};

std::map<std::string, std::string> Texts(const std::string& language)
{
    std::ifstream in(kResources / "LocalizedText" / ("localizedText_" + language + ".json"));
    const auto file = nlohmann::json::parse(in);
    std::map<std::string, std::string> texts;
    for (const auto& item : file.at("items"))
        texts[item.at("key").get<std::string>()] = item.at("value").get<std::string>();
    return texts;
}

struct Cue {
    double start { 0 }, end { 0 };
    std::string text;
};

std::vector<Cue> ReadSrt(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    static const std::regex cue(
        R"((\d+)\n(\d\d):(\d\d):(\d\d),(\d{3}) --> (\d\d):(\d\d):(\d\d),(\d{3})\n((?:[^\n]+\n)+))");
    std::vector<Cue> cues;
    auto seconds = [](const std::smatch& m, int at) {
        return std::stoi(m[at]) * 3600.0 + std::stoi(m[at + 1]) * 60.0 + std::stoi(m[at + 2]) +
               std::stoi(m[at + 3]) / 1000.0;
    };
    for (auto it = std::sregex_iterator(text.begin(), text.end(), cue); it != std::sregex_iterator(); ++it) {
        // A text without spaces (Chinese) is broken into lines by make-promos; the lines
        // joined are the text.
        std::string lines = (*it)[10];
        std::string joined;
        for (const char c : lines)
            if (c != '\n')
                joined += c;
        cues.push_back({ seconds(*it, 2), seconds(*it, 6), joined });
    }
    return cues;
}

TEST(PromoClipsTest, EachClipIsSmall)
{
    for (const auto& clip : kClips) {
        SCOPED_TRACE(clip.file);
        const fs::path file = kResources / "Video" / clip.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_LE(fs::file_size(file), kLargestClip);
    }
}

TEST(PromoClipsTest, EveryLanguageHasCaptionsMadeFromItsLocalizedTexts)
{
    for (const char* language : kLanguages) {
        const auto texts = Texts(language);
        for (const auto& clip : kClips) {
            SCOPED_TRACE(std::string(clip.file) + " in " + language);
            fs::path srt = kResources / "Video" / clip.file;
            srt.replace_extension(std::string(".") + language + ".srt");
            const auto cues = ReadSrt(srt);
            ASSERT_GE(cues.size(), 3u) << srt;
            double last = 0;
            for (std::size_t i = 0; i < cues.size(); ++i) {
                const std::string key = clip.keys + std::to_string(i + 1);
                ASSERT_TRUE(texts.count(key)) << key;
                EXPECT_EQ(cues[i].text, texts.at(key));
                // In order, apart, and within the clip.
                EXPECT_GE(cues[i].start, last);
                EXPECT_GT(cues[i].end, cues[i].start);
                EXPECT_LE(cues[i].end, clip.seconds);
                last = cues[i].end;
            }
            EXPECT_FALSE(texts.count(clip.keys + std::to_string(cues.size() + 1))) << "a text with no cue";
        }
    }
}

} // namespace
} // namespace velquin
