// Chooses each round's emotions: a target that differs from the previous round's, and a
// distractor of the opposite kind (a pleasant target gets an unpleasant distractor and the
// reverse). Stores both in GlobalVariables and composes the "emo:" line; the caller keeps the
// line and sends it. Process-wide state (the previous target) lives for the life of the app.
#pragma once

#include <array>
#include <string>

namespace velquin {

class SendEmotionToGlass {
public:
    /// The emotion vocabulary; only the first four are ever drawn as targets.
    static constexpr std::array<const char*, 7> emotionList { "happy", "sad", "surprised", "angry",
                                                              "fear", "contempt", "disgust" };
    /// The previous target; "sad" at start.
    static std::string lastEmotion;

    /// Draws the round's target and distractor, stores them in GlobalVariables.correctEmotion
    /// and incorrectEmotion, and returns "emo:" + target + "," + distractor.
    static std::string generateEmotion();
};

} // namespace velquin
