// The make-a-face panel's picture of the round's target emotion: one picture per emotion word,
// set up with the screen, from which GlobalVariables.emoticonMap is rebuilt each time the panel
// is filled. Not the panel's flow: the round controller decides when it opens.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace velquin {

/// A picture named exactly by its emotion word.
struct EmoticonPicture {
    std::string name;   ///< the emotion word ("happy")
    std::string sprite; ///< the image under resources/Images ("game/emotion_happy.svg")
};

class MakeAFaceScreen : public platform::Component {
public:
    /// One picture per emotion word.
    std::vector<EmoticonPicture> publicEmoticonList;
    /// The panel's picture widget (an Image).
    platform::ObjectRef emoticonObject;

    /// Rebuilds the map and shows the picture of GlobalVariables.correctEmotion. A word without
    /// a picture, or two pictures of one name, leave the picture unchanged (with a warning).
    void generateEmoticon();
    /// Rebuilds GlobalVariables.emoticonMap from publicEmoticonList; false (map unchanged) when
    /// two pictures share a name.
    bool createEmoticonMap();

    /// Shows `sprite` in the Image of `picture` and `word` in capitals in its "Word" label child.
    static void ShowPicture(platform::GameObject& picture, const std::string& word, const std::string& sprite);
};

} // namespace velquin
