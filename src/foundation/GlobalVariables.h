// The state of the current game on the glass, shared by the game screen's parts: the round's
// emotions, the last "emo:" line, round flags, the gem and answer counters, the round number
// and the play time. Plain process-wide data; leaving the game screen keeps it, and nothing here
// is saved.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velquin {

class GlobalVariables {
public:
    static std::string correctEmotion;   ///< target emotion of the round, a lower-case word
    static std::string incorrectEmotion; ///< distractor emotion of the round
    static std::string emotionMessage;   ///< the last "emo:" line composed for the glass
    static bool targetEmotionSet;
    /// The round's step: "Make a Face Screen", "Show Right Answer", or empty.
    static std::string currentScreen;
    static bool childWasCorrect;
    static std::int32_t totalGems;
    static std::int32_t numberCorrect;
    static std::int32_t numberIncorrect;
    static std::int32_t roundNumber;
    /// Play time of the game, in seconds.
    static float time;
    static bool deviceConnected;
    static std::int32_t lastPromptIndex;
    /// Pictures of the emotions by name: the sprite each emotion shows.
    static std::map<std::string, std::string> emoticonMap;
    static bool pairedWithDevice;
    static bool faceDetected;
    static bool selectionMode;
    static bool roundRestarted;
    static bool makeTheFace;
    static std::int32_t score;
};

} // namespace velquin
