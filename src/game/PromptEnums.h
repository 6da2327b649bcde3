// The enumerations of the prompt grammar: the difficulty of a template, the answer class it
// serves and the emotion it speaks about, stored as 32-bit integers, with their member names.
// Grammar files name classes and emotions by these member names and difficulties by value.
//
// `ALL` in DifficultyMode and PromptClass is a request value meaning "any"; a template in a file
// carries a concrete difficulty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin {

enum class DifficultyMode : std::int32_t { ALL = -1,
                                           BEGINNER = 0,
                                           SKILLED = 1,
                                           MASTER = 2 };

enum class PromptClass : std::int32_t { ALL = -1,
                                        CORRECT = 0,
                                        INCORRECT = 1 };

enum class PromptEmotion : std::int32_t { HAPPY = 0,
                                          SAD = 1,
                                          SURPRISE = 2,
                                          ANGRY = 3,
                                          FEAR = 4,
                                          DISGUST = 5 };

/// Every PromptEmotion member, in value order.
inline constexpr PromptEmotion kAllPromptEmotions[] = { PromptEmotion::HAPPY, PromptEmotion::SAD,
                                                        PromptEmotion::SURPRISE, PromptEmotion::ANGRY,
                                                        PromptEmotion::FEAR, PromptEmotion::DISGUST };

/// The member name ("SKILLED"); a value that names no member reads as its decimal number.
std::string ToString(DifficultyMode difficulty);
/// The member name ("CORRECT"); a value that names no member reads as its decimal number.
std::string ToString(PromptClass promptClass);
/// The member name ("HAPPY"); a value that names no member reads as its decimal number.
std::string ToString(PromptEmotion emotion);

/// The emotion of a game word, exactly and case-sensitively: "happy", "sad", "surprise" and
/// "surprised", "anger" and "angry", "contempt" (angry: there is no contempt member), "fear",
/// "disgust". Any other word, the empty one included, is HAPPY.
PromptEmotion PromptEmotionFromWord(std::string_view word);

} // namespace velquin
