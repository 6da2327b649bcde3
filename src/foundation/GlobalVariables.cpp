/*
 * Defines the shared game state and registers one function that puts it back to its starting
 * values. The definitions and the assignments in that function run in parallel: a new variable
 * needs a line in both, or its value from an earlier game would outlive a reset.
 */
#include "foundation/GlobalVariables.h"

#include "platform/engine/StaticReset.h"

namespace velquin {

std::string GlobalVariables::correctEmotion;
std::string GlobalVariables::incorrectEmotion;
std::string GlobalVariables::emotionMessage;
bool GlobalVariables::targetEmotionSet = false;
std::string GlobalVariables::currentScreen;
bool GlobalVariables::childWasCorrect = false;
std::int32_t GlobalVariables::totalGems = 0;
std::int32_t GlobalVariables::numberCorrect = 0;
std::int32_t GlobalVariables::numberIncorrect = 0;
std::int32_t GlobalVariables::roundNumber = 0;
float GlobalVariables::time = 0.0f;
bool GlobalVariables::deviceConnected = false;
std::int32_t GlobalVariables::lastPromptIndex = 0;
std::map<std::string, std::string> GlobalVariables::emoticonMap;
bool GlobalVariables::pairedWithDevice = false;
bool GlobalVariables::faceDetected = false;
bool GlobalVariables::selectionMode = false;
bool GlobalVariables::roundRestarted = false;
bool GlobalVariables::makeTheFace = false;
std::int32_t GlobalVariables::score = 0;

namespace {
// The strings and the map are cleared and the rest get the values of their initialisers, so the
// state after a reset equals that of a fresh process. The object stands below the variables
// because statics of one source file are constructed in order: the strings and the map exist
// before the function is registered.
platform::StaticReset s_reset([] {
    GlobalVariables::correctEmotion.clear();
    GlobalVariables::incorrectEmotion.clear();
    GlobalVariables::emotionMessage.clear();
    GlobalVariables::targetEmotionSet = false;
    GlobalVariables::currentScreen.clear();
    GlobalVariables::childWasCorrect = false;
    GlobalVariables::totalGems = 0;
    GlobalVariables::numberCorrect = 0;
    GlobalVariables::numberIncorrect = 0;
    GlobalVariables::roundNumber = 0;
    GlobalVariables::time = 0.0f;
    GlobalVariables::deviceConnected = false;
    GlobalVariables::lastPromptIndex = 0;
    GlobalVariables::emoticonMap.clear();
    GlobalVariables::pairedWithDevice = false;
    GlobalVariables::faceDetected = false;
    GlobalVariables::selectionMode = false;
    GlobalVariables::roundRestarted = false;
    GlobalVariables::makeTheFace = false;
    GlobalVariables::score = 0;
});
} // namespace

} // namespace velquin
