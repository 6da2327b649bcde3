#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "game/PromptManager.h"
#include "game/PromptTestSupport.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using nlohmann::ordered_json;
using prompttest::BaseGrammar;
using prompttest::Template;

class PromptGeneratorTest : public ::testing::Test {
protected:
    PromptGeneratorTest() { prompttest::GoOffline(); }

    PromptManager& Load(const ordered_json& grammar)
    {
        PromptManager& manager = prompttest::MakePromptManager();
        EXPECT_TRUE(manager.LoadJsonData(grammar.dump()));
        return manager;
    }

    testing::TestEngine t;
};

// The whole frame: speaking preface, italics, quotation marks, an exclaimed preface after a
// correct answer, and the body with its punctuation, word form and article.
TEST_F(PromptGeneratorTest, FillsTheFrameWithPrefaceBodyFormsAndArticles)
{
    ordered_json grammar = BaseGrammar();
    grammar["SPEAKING_PREFACE"] = "Say: ";
    grammar["QUOTATION_BEGIN"] = "\u201c";
    grammar["QUOTATION_END"] = "\u201d";
    grammar["EXCLAIMATION_BEGIN"] = "\u00a1";
    grammar["QUESTION_BEGIN"] = "\u00bf";
    grammar["emotionForms"] = { { { "items", { "happy", "sad", "surprised", "angry", "scared", "disgusted" } } } };
    grammar["articleForms"] = { { { "items", { "a", "a", "a", "an", "a", "a" } } } };
    grammar["prompts"] = {
        Template("That was <ARTICLE_1> <EMOTION_FORM_1> face<SENTENCE_END> <QUESTION_BEGIN>Why<QUESTION_END>",
                 "CORRECT", { "ANGRY" }),
        Template("It was <EMOTION_FORM_1><PUNCTUATION_COMMA> see<EXCLAIMATION_END>", "INCORRECT", { "FEAR" }),
    };
    PromptManager& manager = Load(grammar);

    EXPECT_EQ(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::ANGRY),
              "Say: <i>\u201c\u00a1Yes! That was an angry face. \u00bfWhy?\u201d</i>");
    EXPECT_EQ(manager.selectedPromptText, "That was an angry face. \u00bfWhy?");
    EXPECT_EQ(manager.selectedPrompt.id, 1);
    EXPECT_EQ(manager.selectedPromptModel.languageCode, "xx");

    // After an incorrect answer the preface is a sentence; absent quotation marks read as empty.
    grammar.erase("QUOTATION_BEGIN");
    grammar.erase("QUOTATION_END");
    ASSERT_TRUE(manager.LoadJsonData(grammar.dump()));
    EXPECT_EQ(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::INCORRECT, PromptEmotion::FEAR),
              "Say: <i>No. It was scared, see!</i>");
}

// Only one template fits: the first request returns it, the next one fails because it was the
// last prompt shown, and the failed choice leaves the selection as it was.
TEST_F(PromptGeneratorTest, TheOnlyTemplateIsNotGivenTwiceInARow)
{
    ordered_json grammar = BaseGrammar();
    grammar["prompts"] = { Template("Only one", "CORRECT", { "SAD" }), Template("Other", "INCORRECT", { "SAD" }) };
    PromptManager& manager = Load(grammar);

    EXPECT_EQ(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::SAD),
              "<i>Yes! Only one</i>");
    EXPECT_EQ(manager.lastPromptId, 1);
    EXPECT_THROW(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::SAD),
                 std::runtime_error);
    EXPECT_EQ(manager.lastPromptId, 1);
    EXPECT_EQ(manager.selectedPromptText, "Only one");

    // Another template in between makes it a candidate again.
    manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::INCORRECT, PromptEmotion::SAD);
    EXPECT_EQ(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::SAD),
              "<i>Yes! Only one</i>");
}

// With several candidates, consecutive prompts always differ, every candidate comes up, and
// the difficulty filter keeps to its level unless ALL is asked for.
TEST_F(PromptGeneratorTest, NeverRepeatsTheLastTemplateAndKeepsToTheDifficulty)
{
    ordered_json grammar = BaseGrammar();
    grammar["prompts"] = {
        Template("b1", "CORRECT", { "HAPPY" }, 0),
        Template("b2", "CORRECT", { "HAPPY" }, 0),
        Template("s1", "CORRECT", { "HAPPY" }, 1),
        Template("m1", "CORRECT", { "HAPPY" }, 2),
        Template("m2", "CORRECT", { "HAPPY" }, 2),
    };
    PromptManager& manager = Load(grammar);

    std::set<std::string> seen;
    std::int32_t previous = 0;
    for (int i = 0; i < 200; ++i) {
        manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::HAPPY);
        ASSERT_NE(manager.lastPromptId, previous) << "round " << i;
        previous = manager.lastPromptId;
        seen.insert(manager.selectedPromptText);
    }
    EXPECT_EQ(seen.size(), 5u);

    for (int i = 0; i < 20; ++i) {
        manager.GeneratePrompt(DifficultyMode::MASTER, PromptClass::CORRECT, PromptEmotion::HAPPY);
        ASSERT_EQ(manager.selectedPrompt.difficultyCode, DifficultyMode::MASTER);
    }
    manager.lastPromptId = 3;
    EXPECT_THROW(manager.GeneratePrompt(DifficultyMode::SKILLED, PromptClass::CORRECT, PromptEmotion::HAPPY),
                 std::runtime_error);
}

// A template's "SENTENCE_BEGIN" is removed: the model has no field of that name. Other tokens
// the generator does not know stay in place.
TEST_F(PromptGeneratorTest, SentenceBeginIsRemovedAndUnknownTokensStay)
{
    ordered_json grammar = BaseGrammar();
    PromptManager& manager = Load(grammar);
    EXPECT_EQ(manager.GetPromptBody("<SENTENCE_BEGIN>Look<SENTENCE_END> <SENTENCE_BEGIN><NAME><QUESTION_END>", "HAPPY"),
              "Look. <NAME>?");
    EXPECT_EQ(manager.GetPromptBody(std::nullopt, "HAPPY"), "");
}

// An emotion the grammar's EMOTION_CODES does not list takes the first word of every list.
TEST_F(PromptGeneratorTest, AnEmotionMissingFromTheCodesUsesTheFirstForms)
{
    ordered_json grammar = BaseGrammar();
    grammar["EMOTION_CODES"] = { "SAD", "HAPPY" };
    grammar["emotionForms"] = { { { "items", { "sad", "happy" } } }, { { "items", { "sadness", "happiness" } } } };
    grammar["articleForms"] = { { { "items", { "la", "el" } } } };
    PromptManager& manager = Load(grammar);

    const std::string body = "<EMOTION_FORM_1>/<EMOTION_FORM_2>/<ARTICLE_1>";
    EXPECT_EQ(manager.GetPromptBody(body, "HAPPY"), "happy/happiness/el");
    EXPECT_EQ(manager.GetPromptBody(body, "FEAR"), "sad/sadness/la");
    EXPECT_EQ(manager.GetPromptBody(body, "happy"), "sad/sadness/la"); // codes are matched exactly
}

// Class ALL only takes templates whose class is literally "ALL"; its preface comes from the
// correct list and ends as a sentence.
TEST_F(PromptGeneratorTest, ClassAllTakesOnlyAllTemplatesWithASentencePreface)
{
    ordered_json grammar = BaseGrammar();
    grammar["prompts"] = { Template("correct one", "CORRECT", { "HAPPY" }), Template("any one", "ALL", { "HAPPY" }),
                           Template("incorrect one", "INCORRECT", { "HAPPY" }) };
    PromptManager& manager = Load(grammar);

    for (int i = 0; i < 2; ++i) {
        manager.lastPromptId = 0;
        EXPECT_EQ(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::ALL, PromptEmotion::HAPPY),
                  "<i>Yes. any one</i>");
    }
    // "ALL" in a file is not a wildcard for the other classes either.
    EXPECT_EQ(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::HAPPY),
              "<i>Yes! correct one</i>");
}

// The game's words map onto the emotions exactly as the table says; contempt is angry, and a
// word outside the table (or none, or another case) is happy.
TEST_F(PromptGeneratorTest, EmotionWordsMapOntoTheEmotions)
{
    ordered_json grammar = BaseGrammar();
    for (const char* code : { "HAPPY", "SAD", "SURPRISE", "ANGRY", "FEAR", "DISGUST" })
        grammar["prompts"].push_back(Template(code, "CORRECT", { code }));
    PromptManager& manager = Load(grammar);

    const std::pair<const char*, const char*> cases[] = {
        { "happy", "HAPPY" },
        { "sad", "SAD" },
        { "surprise", "SURPRISE" },
        { "surprised", "SURPRISE" },
        { "anger", "ANGRY" },
        { "angry", "ANGRY" },
        { "contempt", "ANGRY" },
        { "fear", "FEAR" },
        { "disgust", "DISGUST" },
        { "", "HAPPY" },
        { "bored", "HAPPY" },
        { "Sad", "HAPPY" },
        { "surprised ", "HAPPY" },
    };
    for (const auto& [word, expected] : cases) {
        manager.lastPromptId = 0;
        manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, std::string_view(word));
        EXPECT_EQ(manager.selectedPromptText, expected) << "word '" << word << "'";
    }
}

// Ids are positions in the file, whatever the file says, so the same templates in another
// order get other ids.
TEST_F(PromptGeneratorTest, IdsAreRenumberedByPosition)
{
    ordered_json first = BaseGrammar();
    first["prompts"] = { Template("alpha", "CORRECT", { "HAPPY" }), Template("beta", "CORRECT", { "HAPPY" }),
                         Template("gamma", "CORRECT", { "HAPPY" }) };
    first["prompts"][0]["id"] = 99;
    first["prompts"][2]["id"] = 1;
    ordered_json second = first;
    std::swap(second["prompts"][0], second["prompts"][2]);

    PromptManager& manager = Load(first);
    ASSERT_EQ(manager.promptModel.prompts.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.promptModel.prompts[i].id, i + 1);
    EXPECT_EQ(manager.promptModel.prompts[0].template_, "alpha");
    ASSERT_TRUE(manager.LoadJsonData(second.dump()));
    EXPECT_EQ(manager.promptModel.prompts[0].template_, "gamma");
    EXPECT_EQ(manager.promptModel.prompts[0].id, 1);
    EXPECT_EQ(manager.promptModel.prompts[2].template_, "alpha");
    EXPECT_EQ(manager.promptModel.prompts[2].id, 3);
}

// What the grammar may not leave out: each gap fails the generation, after the choice when the
// gap is met while filling it in.
TEST_F(PromptGeneratorTest, AGrammarGapFailsTheGeneration)
{
    struct Case {
        const char* what;
        std::function<void(ordered_json&)> damage;
    };
    const Case cases[] = {
        { "no EMOTION_CODES", [](ordered_json& g) { g.erase("EMOTION_CODES"); } },
        { "no correct prefaces", [](ordered_json& g) { g.erase("CORRECT_PROMPT_PREFACE"); } },
        { "empty correct prefaces", [](ordered_json& g) { g["CORRECT_PROMPT_PREFACE"] = ordered_json::array(); } },
        { "a punctuation field without a value", [](ordered_json& g) { g["PUNCTUATION_COMMA"] = nullptr; } },
        { "an items list too short", [](ordered_json& g) { g["emotionForms"] = { { { "items", { "happy" } } } }; } },
        { "a form without items", [](ordered_json& g) { g["articleForms"] = { ordered_json::object() }; } },
    };
    for (const Case& c : cases) {
        ordered_json grammar = BaseGrammar();
        grammar["prompts"] = { Template("<EMOTION_FORM_1>", "CORRECT", { "SAD" }) };
        grammar["emotionForms"] = { { { "items", { "a", "b", "c", "d", "e", "f" } } } };
        c.damage(grammar);
        PromptManager& manager = Load(grammar);
        manager.selectedPromptText = "before";
        EXPECT_THROW(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::CORRECT, PromptEmotion::SAD),
                     std::runtime_error)
            << c.what;
        EXPECT_EQ(manager.lastPromptId, 1) << c.what;
        EXPECT_EQ(manager.selectedPrompt.template_, "<EMOTION_FORM_1>") << c.what;
    }

    // No candidate at all leaves the selection untouched.
    ordered_json grammar = BaseGrammar();
    grammar["prompts"] = { Template("x", "CORRECT", { "SAD" }) };
    PromptManager& manager = Load(grammar);
    EXPECT_THROW(manager.GeneratePrompt(DifficultyMode::ALL, PromptClass::INCORRECT, PromptEmotion::SAD),
                 std::runtime_error);
    EXPECT_EQ(manager.lastPromptId, 0);
    EXPECT_FALSE(manager.selectedPrompt.template_.has_value());
}

// Texts that are not grammars change nothing; keys are the field names exactly.
TEST_F(PromptGeneratorTest, ATextThatIsNotAGrammarChangesNothing)
{
    ordered_json grammar = BaseGrammar();
    grammar["prompts"] = { Template("kept", "CORRECT", { "SAD" }) };
    PromptManager& manager = Load(grammar);

    for (const char* text : { "", "not json", "[]", "{}", R"({"prompts": 3})", R"({"prompts": [{"template": 5}]})",
                              R"({"prompts": [], "EMOTION_CODES": "HAPPY"})", R"({"prompts": [{"id": "one"}]})" }) {
        EXPECT_FALSE(manager.LoadJsonData(text)) << text;
        ASSERT_EQ(manager.promptModel.prompts.size(), 1u) << text;
        EXPECT_EQ(manager.promptModel.prompts[0].template_, "kept");
    }
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: Prompt grammar skipped, it does not parse"));

    // Keys differing only in case are not the fields.
    ASSERT_TRUE(manager.LoadJsonData(R"({"prompts": [], "question_end": "?", "QUESTION_END": "!"})"));
    EXPECT_EQ(manager.promptModel.QUESTION_END, "!");
    // Written back, the record keeps its field names and leaves absent values out.
    EXPECT_EQ(manager.promptModel.ToJson(), R"({"prompts":[],"QUESTION_END":"!"})");
}

} // namespace
} // namespace velquin
