/*
 * Fills the two sides of the incorrect-answer panel: each widget is found by name, and each
 * emotion's picture is looked up in the shared map and handed to MakeAFaceScreen to draw.
 */
#include "game/ChidIncorrectScreen.h"

#include <string>

#include "foundation/GlobalVariables.h"
#include "foundation/ObjectNames.h"
#include "foundation/Shared.h"
#include "game/MakeAFaceScreen.h"
#include "platform/engine/Engine.h"

namespace velquin {

namespace {

platform::Ref<platform::Image> FindPicture(const char* name)
{
    if (platform::GameObject* object = platform::Engine::Get().Find(name))
        if (auto* image = object->GetComponent<platform::Image>())
            return image->GetRef<platform::Image>();
    Shared::Warn(std::string("ChidIncorrectScreen: no picture widget named ") + name + " is shown.");
    return {};
}

void ShowPicture(const platform::Ref<platform::Image>& image, const std::string& emotion)
{
    // FindPicture has already warned about the missing widget.
    if (!image)
        return;
    // find, unlike operator[], adds no empty entry for an unknown emotion.
    const auto found = GlobalVariables::emoticonMap.find(emotion);
    if (found == GlobalVariables::emoticonMap.end()) {
        Shared::Warn("ChidIncorrectScreen: no picture for the emotion " + emotion + ".");
        return;
    }
    MakeAFaceScreen::ShowPicture(image->Object(), found->first, found->second);
}

} // namespace

void ChidIncorrectScreen::showIncorrectScreen()
{
    // Found anew at each call, so the references follow the widgets of the panel now shown.
    correctEmotion = FindPicture(ObjectNames::CorrectEmotion);
    incorrectEmotion = FindPicture(ObjectNames::IncorrectEmotion);
    ShowPicture(correctEmotion, GlobalVariables::correctEmotion);
    ShowPicture(incorrectEmotion, GlobalVariables::incorrectEmotion);
}

} // namespace velquin
