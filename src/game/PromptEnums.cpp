/*
 * Translates the prompt enumerations to text and game words back to emotions. The ToString results
 * are more than trace text: PromptManager::GeneratePrompt compares them with the class and emotion
 * names in the grammar, so a changed spelling here stops templates from matching.
 */
#include "game/PromptEnums.h"

#include <utility>

namespace velquin {

std::string ToString(DifficultyMode difficulty)
{
    switch (difficulty) {
    case DifficultyMode::ALL: return "ALL";
    case DifficultyMode::BEGINNER: return "BEGINNER";
    case DifficultyMode::SKILLED: return "SKILLED";
    case DifficultyMode::MASTER: return "MASTER";
    }
    // Reached when the value names no member, which a cast from a stored integer can produce: 7
    // reads as "7".
    return std::to_string(static_cast<std::int32_t>(difficulty));
}

std::string ToString(PromptClass promptClass)
{
    switch (promptClass) {
    case PromptClass::ALL: return "ALL";
    case PromptClass::CORRECT: return "CORRECT";
    case PromptClass::INCORRECT: return "INCORRECT";
    }
    return std::to_string(static_cast<std::int32_t>(promptClass));
}

std::string ToString(PromptEmotion emotion)
{
    switch (emotion) {
    case PromptEmotion::HAPPY: return "HAPPY";
    case PromptEmotion::SAD: return "SAD";
    case PromptEmotion::SURPRISE: return "SURPRISE";
    case PromptEmotion::ANGRY: return "ANGRY";
    case PromptEmotion::FEAR: return "FEAR";
    case PromptEmotion::DISGUST: return "DISGUST";
    }
    return std::to_string(static_cast<std::int32_t>(emotion));
}

PromptEmotion PromptEmotionFromWord(std::string_view word)
{
    // Several words may lead to one member, but each word needs its own row: the search compares
    // whole words, so "surprised" is not found through "surprise". A new game word without a row
    // ends up as HAPPY.
    static constexpr std::pair<std::string_view, PromptEmotion> kWords[] = {
        { "happy", PromptEmotion::HAPPY },
        { "sad", PromptEmotion::SAD },
        { "surprise", PromptEmotion::SURPRISE },
        { "surprised", PromptEmotion::SURPRISE },
        { "anger", PromptEmotion::ANGRY },
        { "angry", PromptEmotion::ANGRY },
        { "contempt", PromptEmotion::ANGRY },
        { "fear", PromptEmotion::FEAR },
        { "disgust", PromptEmotion::DISGUST },
    };
    for (const auto& [text, emotion] : kWords)
        if (text == word)
            return emotion;
    return PromptEmotion::HAPPY;
}

} // namespace velquin
