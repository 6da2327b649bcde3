// PromptManager: generating a prompt from the active grammar.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/Shared.h"
#include "game/PromptManager.h"
#include "platform/app/Random.h"

namespace velquin {

namespace {

// Every occurrence, left to right; replaced text is not searched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text keeps the loop finite even when the replacement contains
        // the pattern.
        at += to.size();
    }
}

std::string Token(std::string_view name)
{
    return std::string(PromptManager::DELIMITER_BEGIN) + std::string(name) + PromptManager::DELIMITER_END;
}

// Fills the numbered tokens of one kind. Token n takes its word from list entry n - 1 at the
// emotion's index: with index 2, EMOTION_FORM_1 receives the third item of the first form. The
// checks cover every form in the list, so a form that is too short throws even if the text never
// uses its token.
template <class Form>
void FillForms(std::string& text, const std::optional<std::vector<Form>>& forms, std::string_view tokenName,
               std::size_t emotionIndex)
{
    if (!forms)
        return;
    for (std::size_t n = 1; n <= forms->size(); ++n) {
        const auto& items = (*forms)[n - 1].items;
        // The closing delimiter belongs to the token, so number 1 does not match the start of
        // number 10.
        const std::string token = Token(std::string(tokenName) + std::to_string(n));
        if (!items)
            throw std::runtime_error("The grammar's " + token + " has no items.");
        if (emotionIndex >= items->size())
            throw std::runtime_error("The grammar's " + token + " has no word for emotion " +
                                     std::to_string(emotionIndex) + ".");
        ReplaceAll(text, token, (*items)[emotionIndex]);
    }
}

} // namespace

std::string PromptManager::GeneratePrompt(DifficultyMode requestedDifficulty, PromptClass promptClass,
                                          PromptEmotion emotion)
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "Generate prompt: (difficulty) " + ToString(requestedDifficulty) +
                                                 ", (classType) " + ToString(promptClass) + ", (emotion) " +
                                                 ToString(emotion));
    const std::string strEmotion = ToString(emotion);
    const std::string strClass = ToString(promptClass);

    // Pointers into promptModel.prompts; they hold because the grammar is not changed during this
    // call.
    std::vector<const PromptItem*> aCandidates;
    for (const PromptItem& prompt : promptModel.prompts) {
        if (!prompt.emotions ||
            std::find(prompt.emotions->begin(), prompt.emotions->end(), strEmotion) == prompt.emotions->end())
            continue;
        // A template without a classType compares unequal to any string and drops out here.
        if (prompt.classType != strClass)
            continue;
        // If the previous template is the only one that fits, the list stays empty and the call
        // throws instead of repeating it.
        if (prompt.id >= 1 && prompt.id == lastPromptId)
            continue;
        if (requestedDifficulty != DifficultyMode::ALL && prompt.difficultyCode != requestedDifficulty)
            continue;
        aCandidates.push_back(&prompt);
    }
    if (aCandidates.empty())
        throw std::runtime_error("No prompt template fits (difficulty) " + ToString(requestedDifficulty) +
                                 ", (classType) " + strClass + ", (emotion) " + strEmotion + ".");

    // The upper bound has to be exclusive, since size() itself would index past the end.
    const int nChoice = platform::Random::Range(0, static_cast<int>(aCandidates.size()));
    // Template and grammar are copied, so the selection outlives a later load that replaces
    // promptModel.
    selectedPrompt = *aCandidates[static_cast<std::size_t>(nChoice)];
    selectedPromptModel = promptModel;
    // Set before the body is built: a template whose body throws still counts as the last one, and
    // the next call passes over it.
    lastPromptId = selectedPrompt.id;
    Shared::OptionalTrace(m_bLocalTraceFlag, "Selected prompt template: " + selectedPrompt.template_.value_or(""));

    selectedPromptText = GetPromptBody(selectedPrompt.template_, strEmotion);

    // The outer frame is filled from the grammar. Without a speaking preface, the preface "Great!"
    // and the body "You look happy." give one quoted line in italics: "Great! You look happy." A
    // missing speaking preface or quotation mark becomes empty text, whereas a missing preface
    // list throws.
    std::string strPrompt = "<SPEAK><i><Q_BEGIN><PREFACE> <BODY><Q_END></i>";
    ReplaceAll(strPrompt, "<SPEAK>", promptModel.SPEAKING_PREFACE.value_or(""));
    ReplaceAll(strPrompt, "<PREFACE>", GetPromptPreface(promptClass));
    ReplaceAll(strPrompt, "<BODY>", selectedPromptText);
    ReplaceAll(strPrompt, "<Q_BEGIN>", promptModel.QUOTATION_BEGIN.value_or(""));
    ReplaceAll(strPrompt, "<Q_END>", promptModel.QUOTATION_END.value_or(""));
    return strPrompt;
}

std::string PromptManager::GeneratePrompt(DifficultyMode difficulty, PromptClass promptClass, std::string_view emotion)
{
    return GeneratePrompt(difficulty, promptClass, PromptEmotionFromWord(emotion));
}

std::string PromptManager::GetPromptPreface(PromptClass promptClass) const
{
    // Everything but INCORRECT draws from the CORRECT list. ALL therefore gets a correct-answer
    // preface, but with the plain sentence ending used below.
    const bool bIncorrect = promptClass == PromptClass::INCORRECT;
    const auto& aPrefaces = bIncorrect ? promptModel.INCORRECT_PROMPT_PREFACE : promptModel.CORRECT_PROMPT_PREFACE;
    if (!aPrefaces || aPrefaces->empty())
        throw std::runtime_error(std::string("The grammar has no ") +
                                 (bIncorrect ? "INCORRECT_PROMPT_PREFACE" : "CORRECT_PROMPT_PREFACE") + " entries.");
    const int nChoice = platform::Random::Range(0, static_cast<int>(aPrefaces->size()));
    const std::string& strPreface = (*aPrefaces)[static_cast<std::size_t>(nChoice)];
    if (promptClass == PromptClass::CORRECT)
        return promptModel.EXCLAIMATION_BEGIN.value_or("") + strPreface + promptModel.EXCLAIMATION_END.value_or("");
    return strPreface + promptModel.SENTENCE_END.value_or("");
}

std::string PromptManager::GetPromptBody(const std::optional<std::string>& templateText,
                                         const std::string& emotionSerialized) const
{
    std::string strBody = templateText.value_or("");
    for (const char* name : replaceableTokens) {
        std::string strValue;
        // A token the model has no field for (SENTENCE_BEGIN) is removed.
        if (const std::optional<std::string>* field = promptModel.TextField(name)) {
            // Two cases are kept apart: a null pointer means the model has no such field, while a
            // field without a value is an error, even if the template does not use that token.
            if (!*field)
                throw std::runtime_error(std::string("The grammar has no value for ") + name + ".");
            strValue = **field;
        }
        ReplaceAll(strBody, Token(name), strValue);
    }

    if (!promptModel.EMOTION_CODES)
        throw std::runtime_error("The grammar has no EMOTION_CODES list.");
    const auto& aCodes = *promptModel.EMOTION_CODES;
    const auto found = std::find(aCodes.begin(), aCodes.end(), emotionSerialized);
    // The position in EMOTION_CODES is the column for all form lists: with HAPPY, SAD, FEAR, the
    // emotion FEAR gives 2. An emotion that is not listed uses column 0, the words of the first
    // code.
    const std::size_t nIndex = found == aCodes.end() ? 0 : static_cast<std::size_t>(found - aCodes.begin());

    // Both calls share the index, so an article belongs to the same emotion as its word. Articles
    // come second, so an article token brought in by an emotion form is filled too.
    FillForms(strBody, promptModel.emotionForms, "EMOTION_FORM_", nIndex);
    FillForms(strBody, promptModel.articleForms, "ARTICLE_", nIndex);
    return strBody;
}

} // namespace velquin
