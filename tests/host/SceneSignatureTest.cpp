// The fingerprint that lets the host skip a frame: equal while nothing drawn changes, different
// after any change the renderer would show, the same again for a hidden object's changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/SceneSignature.h"
#include "platform/engine/Widgets.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::GameObject;

// One object for each kind of widget whose state the cases below alter. The tests look objects up
// by these names and by paths such as "Card/Title", so renaming or moving one here breaks the
// lookups there.
void BuildSignatureScreen()
{
    GameObject& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(platform::Color::Rgb(246, 244, 239));
    GameObject& card = root.CreateChild("Card");
    card.GetLayout().size = { 600, 400 };
    card.AddComponent<platform::Image>("chooser/kelvo");
    GameObject& title = card.CreateChild("Title");
    title.GetLayout().size = { 500, 80 };
    title.AddComponent<platform::Label>("Kelvo");
    GameObject& button = root.CreateChild("Button");
    button.GetLayout().size = { 300, 140 };
    button.AddComponent<platform::Button>();
    GameObject& toggle = root.CreateChild("Toggle");
    // Toggle, slider and input keep their initial state here. The cases later set true, 0.5 and
    // "Ada", so each must start from another value, or its change would leave the signature equal
    // and fail.
    toggle.AddComponent<platform::Toggle>();
    GameObject& slider = root.CreateChild("Slider");
    slider.AddComponent<platform::Slider>();
    GameObject& input = root.CreateChild("Input");
    input.AddComponent<platform::TextInput>();
    GameObject& hidden = root.CreateChild("Hidden");
    hidden.AddComponent<platform::Label>("not shown");
    // Inactive from the start, so the last case can change its label without changing the picture.
    hidden.SetActive(false);
}

// Both tests load the screen by this string, so it must match theirs.
const testing::TestScreen s_screen("SceneSignatureTestScreen", BuildSignatureScreen);

TEST(SceneSignatureTest, ChangesWithWhatIsDrawnOnly)
{
    testing::TestEngine t;
    t.LoadScreen("SceneSignatureTestScreen");
    auto& engine = t.engine();
    // Computes a fresh signature on each call, at the size of the root panel.
    auto signature = [&] { return host::SceneSignature(engine, 1080, 1920); };
    const auto before = signature();
    t.Frame();
    EXPECT_EQ(signature(), before) << "a frame that changes nothing";
    EXPECT_NE(host::SceneSignature(engine, 540, 960), before) << "another output size";

    struct Case {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    // The cases run in this order on one scene and nothing is undone. The title's text, colour and
    // size therefore come before the case that deactivates it, after which its changes would no
    // longer be drawn.
    const std::vector<Case> cases = {
        { "a label's text", [&] { t.Get("Card/Title").GetComponent<platform::Label>()->SetText("Orvid"); }, true },
        { "a label's colour", [&] { t.Get("Card/Title").GetComponent<platform::Label>()->color.a = 0.5f; }, true },
        { "an image's sprite", [&] { t.Get("Card").GetComponent<platform::Image>()->sprite = "chooser/orvid"; }, true },
        { "an image's colour", [&] { t.Get("Card").GetComponent<platform::Image>()->color.g = 0.2f; }, true },
        { "a panel's background", [&] { t.Get("Root").GetComponent<platform::Panel>()->background.r = 0; }, true },
        { "a position", [&] { t.Get("Card").GetLayout().position.y += 1; }, true },
        { "a size", [&] { t.Get("Card/Title").GetLayout().size.x = 400; }, true },
        { "a rotation", [&] { t.Get("Card").GetLayout().rotation = 10; }, true },
        { "an opacity", [&] { t.Get("Card").SetOpacity(0.4f); }, true },
        { "an active flag", [&] { t.Get("Card/Title").SetActive(false); }, true },
        { "a new object", [&] { t.Get("Root").CreateChild("New"); }, true },
        { "a button locked", [&] { t.Get("Button").GetComponent<platform::Button>()->interactable = false; }, true },
        { "a toggle", [&] { t.Get("Toggle").GetComponent<platform::Toggle>()->Set(true); }, true },
        { "a slider", [&] { t.Get("Slider").GetComponent<platform::Slider>()->SetValue(0.5f); }, true },
        { "a typed text", [&] { t.Get("Input").GetComponent<platform::TextInput>()->SetText("Ada"); }, true },
        { "a hidden label", [&] { engine.FindAny("Hidden")->GetComponent<platform::Label>()->SetText("x"); }, false },
    };
    for (const auto& c : cases) {
        // Taken anew for each case, since earlier changes remain. Against `before`, a change that
        // the signature missed would still pass, and the hidden label's case would fail.
        const auto was = signature();
        c.change();
        if (c.drawn)
            EXPECT_NE(signature(), was) << c.what;
        else
            EXPECT_EQ(signature(), was) << c.what;
    }
}

TEST(SceneSignatureTest, AFocusedFieldBlinksItsCaret)
{
    testing::TestEngine t;
    t.LoadScreen("SceneSignatureTestScreen");
    auto& engine = t.engine();
    engine.QueueClick(t.Get("Input"));
    // The queued click needs a frame to take effect; the next assertion makes sure the field has
    // the focus before its caret is judged.
    t.Frame();
    ASSERT_EQ(engine.FocusedInput().Get(), &t.Get("Input"));
    const auto shown = host::SceneSignature(engine, 1080, 1920);
    t.Run(0.5);
    EXPECT_NE(host::SceneSignature(engine, 1080, 1920), shown);
    // Half a second flips the caret and another half brings it back: shown at 0 s, changed at 0.5
    // s, equal again at 1 s. The equality also shows that elapsed time itself does not enter the
    // signature.
    t.Run(0.5);
    EXPECT_EQ(host::SceneSignature(engine, 1080, 1920), shown);
}

} // namespace
} // namespace velquin
