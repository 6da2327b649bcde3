#include "game/MakeAFaceScreen.h"

#include <map>

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "platform/Widgets.h"

namespace velquin {

bool MakeAFaceScreen::createEmoticonMap()
{
    std::map<std::string, std::string> map;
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
        if (auto* image = emoticonObject->GetComponent<platform::Image>())
            image->sprite = found->second;
}

} // namespace velquin
