/*
 * Puts the round's target emotion on screen as a picture with a translated caption.
 * generateEmoticon first rebuilds the shared word-to-sprite map from the panel's list, then looks
 * up GlobalVariables::correctEmotion in it and passes the hit to ShowPicture. ShowPicture uses no
 * panel state, only the widgets and words it is given.
 */
#include "game/MakeAFaceScreen.h"

#include <cctype>
#include <map>

#include "foundation/GlobalVariables.h"
#include "foundation/ObjectNames.h"
#include "foundation/Shared.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Widgets.h"

namespace velquin {

bool MakeAFaceScreen::createEmoticonMap()
{
    std::map<std::string, std::string> map;
    // The list is gathered in a local map, because emplace refuses a second entry of the same name
    // and the early return must not leave a half-filled map in GlobalVariables.
    for (const EmoticonPicture& picture : publicEmoticonList)
        if (!map.emplace(picture.name, picture.sprite).second) {
            Shared::Warn("MakeAFaceScreen: two pictures are named " + picture.name + "; the picture is not changed.");
            return false;
        }
    GlobalVariables::emoticonMap = std::move(map);
    return true;
}

void MakeAFaceScreen::generateEmoticon()
{
    if (!createEmoticonMap())
        return;
    const auto found = GlobalVariables::emoticonMap.find(GlobalVariables::correctEmotion);
    if (found == GlobalVariables::emoticonMap.end()) {
        Shared::Warn("MakeAFaceScreen: no picture for the emotion " + GlobalVariables::correctEmotion +
                     "; the picture is not changed.");
        return;
    }
    if (emoticonObject)
        ShowPicture(*emoticonObject, found->first, found->second);
}

void MakeAFaceScreen::ShowPicture(platform::GameObject& picture, const std::string& word, const std::string& sprite)
{
    if (auto* image = picture.GetComponent<platform::Image>())
        image->sprite = sprite;
    // The word under the face, in capitals and in the adult's language, read at a glance.
    if (platform::GameObject* caption = picture.FindChild(ObjectNames::Word))
        if (auto* label = caption->GetComponent<platform::Label>()) {
            std::string capitals = word;
            // Works byte by byte, so "happy" becomes "HAPPY"; the cast to unsigned char is needed
            // because toupper is undefined for negative char values.
            for (char& c : capitals)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            label->SetText(LocalizationManager::Localized("game_emotion_" + word, capitals));
        }
}

} // namespace velquin
