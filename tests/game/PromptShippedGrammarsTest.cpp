/*
 * Runs the prompt texts packed with the game through the real loader and generator, so that a gap
 * in one language's data fails here. One prompt manager is reused for all the languages: each pass
 * loads a grammar into it, then checks both the returned prompt, with its preface and italics, and
 * the text the manager keeps from the same call. The second test leaves the manager out and reads
 * the older JSON list directly.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "game/PromptManager.h"
#include "game/PromptTestSupport.h"
#include "platform/store/Resources.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

// Counts matches that don't overlap, since each search resumes after the whole previous match:
// "aa" in "aaaa" gives 2. The part must not be empty, or the search would never move forward.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Every packed grammar loads and serves every (class, emotion) pair at every difficulty, twice
// in a row (so no pair hangs on one template), with every token filled in.
TEST(PromptShippedGrammarsTest, EveryGrammarServesEveryClassEmotionAndDifficulty)
{
    testing::TestEngine t;
    prompttest::GoOffline();
    PromptManager& manager = prompttest::MakePromptManager();

    for (const char* language : { "English", "Spanish", "French", "German", "Chinese" }) {
        SCOPED_TRACE(language);
        const auto text = platform::Resources::LoadText(std::string("LocalizedText/Prompts/kelvo-prompts__") + language);
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(manager.LoadJsonData(*text));
        const PromptModel& model = manager.promptModel;
        ASSERT_TRUE(model.languageCode.has_value());

        for (PromptClass promptClass : { PromptClass::CORRECT, PromptClass::INCORRECT }) {
            for (PromptEmotion emotion : kAllPromptEmotions) {
                SCOPED_TRACE(ToString(promptClass) + " " + ToString(emotion));
                for (DifficultyMode difficulty :
                     { DifficultyMode::BEGINNER, DifficultyMode::SKILLED, DifficultyMode::MASTER, DifficultyMode::ALL }) {
                    for (int repeat = 0; repeat < 2; ++repeat) {
                        std::string prompt;
                        // The assignment sits inside the macro so that an exception is reported
                        // with the difficulty, which the scoped traces don't carry.
                        ASSERT_NO_THROW(prompt = manager.GeneratePrompt(difficulty, promptClass, emotion))
                            << ToString(difficulty);
                        // A grammar without a speaking preface is allowed; its prompt must then
                        // begin with the italics marker itself.
                        EXPECT_TRUE(prompt.starts_with(model.SPEAKING_PREFACE.value_or("") + "<i>")) << prompt;
                        EXPECT_TRUE(prompt.ends_with("</i>")) << prompt;
                        // Nothing but the italics markers is left of a token.
                        EXPECT_EQ(Count(prompt, "<"), 2u) << prompt;
                        // The opening and closing italics markers give two of each bracket, so a
                        // leftover such as "<x>" would raise both counts to 3.
                        EXPECT_EQ(Count(prompt, ">"), 2u) << prompt;
                        const std::string& body = manager.selectedPromptText;
                        // Spanish opens what it closes.
                        if (std::string(language) == "Spanish") {
                            // The opening marks take more than one byte in UTF-8, which is why
                            // Count searches for a string and not a char. A text with neither mark
                            // passes as 0 and 0.
                            EXPECT_EQ(Count(body, "\u00bf"), Count(body, "?")) << body;
                            EXPECT_EQ(Count(body, "\u00a1"), Count(body, "!")) << body;
                        }
                    }
                }
            }
        }
    }
}

// The older list has at least five prompts in each of its eight lists.
TEST(PromptShippedGrammarsTest, TheOlderListHasFivePromptsPerList)
{
    testing::TestEngine t;
    const auto text = platform::Resources::LoadText("LocalizedText/Prompts/newPrompts");
    ASSERT_TRUE(text.has_value());
    const nlohmann::json legacy = nlohmann::json::parse(*text);
    for (const char* list : { "correctHappyPrompts", "incorrectHappyPrompts", "correctSurprisePrompts",
                              "incorrectSurprisePrompts", "correctAngryPrompts", "incorrectAngryPrompts",
                              "correctSadPrompts", "incorrectSadPrompts" }) {
        // The parsed document is const, so indexing it can't add a missing key and is undefined
        // for one; this check has to come first.
        ASSERT_TRUE(legacy.contains(list)) << list;
        const auto entries = legacy[list].get<std::vector<std::string>>();
        EXPECT_GE(entries.size(), 5u) << list;
        for (const std::string& entry : entries)
            EXPECT_FALSE(entry.empty()) << list;
    }
}

} // namespace
} // namespace velquin
