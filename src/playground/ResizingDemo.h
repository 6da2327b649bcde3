// The playground's guided demo: lays the screen out for its size (buttons at the bottom, the
// logo and banner at the top, the hint button above the buttons), binds the gem field to the
// screen, and shows a row of hints one at a time in the hint button. A tap dismisses the shown
// hint; every 30 s the button toggles between shown and hidden, loading the next hint when it
// hides. After the last hint the text stays and keeps coming back on the same rhythm.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace velquin {

class ResizingDemo : public platform::Component {
public:
    static constexpr double HINT_SECONDS = 30;

    platform::ObjectRef loginBox;
    platform::ObjectRef buttons;
    platform::ObjectRef logo;
    platform::ObjectRef banner;
    platform::ObjectRef hintButton;
    /// The label that shows the hint (inside the hint button).
    platform::ObjectRef hintText;
    std::vector<std::string> hints { "Tap another gem or emoji to give it a bump!",
                                     "Tap to create a random gem or emoji",
                                     "Make your created gem or emoji bigger by keeping your finger on it",
                                     "You can move the gem or emoji you created!",
                                     "Tap on the logo until you get a surprise!" };
    /// Largest font size of each hint, in canvas pixels; at least as long as `hints`.
    std::vector<float> hintTextMaxSizes { 50, 55, 50, 50, 55 };
    /// Hints shown so far: the next hint's position.
    int index { 0 };
    /// Time of the last hint change or toggle.
    double timeActive { 0 };

    /// Loads the next hint into the label, if there is one.
    void changeHint();
    /// The hint button's click: dismisses the shown hint and loads the next.
    void fader();

    void Start() override;
    void Update() override;

private:
    void Layout();
};

} // namespace velquin
