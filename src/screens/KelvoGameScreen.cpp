// The game screen "KelvoGame", on which the adult steers one game of Kelvo: the HUD with its
// top bar (quit, clock, heart rate, counters), the make-a-face panel, the incorrect-answer
// panel, the prompt panel, the gem panel, the bottom bar (next round, gems), and the panels that
// cover the round (welcome, quit, continue, summary, link lost); then the controller and its
// fields; then the buttons' bindings.
#include "screens/KelvoGameScreen.h"

#include <cstdint>
#include <functional>
#include <string>

#include "account/PersistentVariables.h"
#include "foundation/ObjectNames.h"
#include "foundation/Utils.h"
#include "game/ChidIncorrectScreen.h"
#include "game/ContinueScreenHandler.h"
#include "game/GameManager.h"
#include "game/GameTimer.h"
#include "game/IntialScreen.h"
#include "game/MakeAFaceScreen.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

#if __has_include("screens/PromptPanel.h")
#include "screens/PromptPanel.h"
#define VELQUIN_HAS_PROMPT_PANEL 1
#endif

namespace velquin {

namespace {

using platform::Button;
using platform::Color;
using platform::GameObject;
using platform::Label;

// The app's palette, with type larger than other screens': the adult reads this screen at arm's
// length while watching the child.
constexpr Color kPage = Theme::Background;
constexpr Color kCard = Theme::Surface;
constexpr Color kBar = Theme::Surface;
constexpr Color kInk = Theme::Text;
constexpr Color kSoftInk = Theme::TextMuted;
constexpr Color kAccent = Theme::Primary;
constexpr Color kOnAccent = Theme::OnPrimary;
constexpr Color kDanger = Theme::Danger;
constexpr Color kHighlight = Theme::Accent;
constexpr Color kSuccess = Color::Rgb(46, 125, 50); ///< white on it 5.1:1
constexpr Color kShade = Color::Rgb(16, 24, 32, 0.6f);

GameObject& Place(GameObject& object, float x, float y, float w, float h)
{
    object.GetLayout().position = { x, y };
    object.GetLayout().size = { w, h };
    return object;
}

GameObject& AddBox(GameObject& parent, const std::string& name, float x, float y, float w, float h)
{
    return Place(parent.CreateChild(name), x, y, w, h);
}

Label& AddLabel(GameObject& parent, const std::string& name, const std::string& text, float x, float y, float w,
                float h, float fontSize, Color color = kInk, bool bold = false)
{
    auto& label = AddBox(parent, name, x, y, w, h).AddComponent<Label>(text, fontSize);
    label.color = color;
    label.bold = bold;
    return label;
}

/// Lets `label` (or the caption of the button `object`) take the text of `key` from the store
/// when it appears; the text it was built with stays for a store that lacks the key.
template <class Widget>
Widget& Localize(Widget& widget, const std::string& key)
{
    widget.Object().template AddComponent<LocalizedText>(key);
    return widget;
}

/// The gem panel's hint, with the number of gems an award gives put into its "%s".
class AwardText : public platform::Component {
public:
    std::int32_t gems { 0 };

    void OnEnable() override
    {
        std::string text = LocalizationManager::Localized("game_gems_award_text", "Tap a gem to award %s gems");
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, std::to_string(gems));
        if (auto* label = Object().GetComponent<Label>())
            label->SetText(std::move(text));
    }
};

platform::Image& AddPicture(GameObject& parent, const std::string& name, const std::string& sprite, float x, float y,
                            float w, float h)
{
    auto& image = AddBox(parent, name, x, y, w, h).AddComponent<platform::Image>(sprite);
    image.blocksTouches = false;
    return image;
}

GameObject& AddCard(GameObject& parent, const std::string& name, float x, float y, float w, float h,
                    Color colour = kCard, float radius = 48)
{
    GameObject& card = AddBox(parent, name, x, y, w, h);
    card.AddComponent<platform::Panel>(colour, radius);
    return card;
}

/// A rounded button with a centred label; `action` is its click action, named `handler`.
Button& AddButton(GameObject& parent, const std::string& name, const std::string& text, float x, float y, float w,
                  float h, bool primary, const std::string& handler, std::function<void()> action,
                  Color colour = kAccent)
{
    GameObject& object = AddBox(parent, name, x, y, w, h);
    auto& panel = object.AddComponent<platform::Panel>(primary ? colour : kCard, h / 2);
    if (!primary) {
        panel.border = colour;
        panel.borderWidth = 5;
    }
    auto& button = object.AddComponent<Button>();
    button.onClick.Add(handler, std::move(action));
    AddLabel(object, "Text", text, 0, 0, w - 40, h, 52, primary ? kOnAccent : colour, true);
    return button;
}

/// A full-screen shade with a card in its middle: the panels that cover the round.
GameObject& AddCover(GameObject& hud, const std::string& name, float cardHeight, GameObject*& card)
{
    GameObject& cover = AddBox(hud, name, 0, 0, 1080, 1920);
    cover.AddComponent<platform::Panel>(kShade, 0);
    card = &AddCard(cover, "Card", 0, 0, 940, cardHeight);
    cover.SetActive(false);
    return cover;
}

/// A counter of the top bar: an icon and its number.
GameObject& AddCounter(GameObject& parent, const std::string& name, const std::string& sprite, float x, float y)
{
    GameObject& counter = AddBox(parent, name, x, y, 200, 110);
    AddPicture(counter, "Icon", sprite, -50, 0, 84, 84);
    AddLabel(counter, "Text", "0", 48, 0, 110, 100, 60, kInk, true);
    return counter;
}

/// Shows `marker` exactly while the button on this object is locked.
class ShowWhileLocked : public platform::Component {
public:
    platform::ObjectRef marker;

    void Update() override
    {
        const auto* button = Object().GetComponent<Button>();
        if (button && marker && marker->ActiveSelf() == button->interactable)
            marker->SetActive(!button->interactable);
    }
};

/// Hides the panel `object` is in when it is tapped (for panels the controller never closes).
std::function<void()> HideOnTap(GameObject& panel)
{
    platform::ObjectRef ref = panel.GetRef();
    return [ref] {
        if (ref)
            ref->SetActive(false);
    };
}

/// Back to the screen the game was opened from; the app chooser when that is not known (or is
/// this screen), so the adult is never left on a finished game.
void LeaveGame()
{
    // The link stays down once the adult has left, or the connected check would open a new game.
    GameManager::StopLink();
    const std::string& previous = PersistentVariables::prev_scene;
    if (!previous.empty() && previous != Utils::KvGameScene)
        platform::Screens::Load(previous);
    else
        platform::Screens::Load(Utils::V2CorvaneIntroScene);
}

} // namespace

void BuildKelvoGame()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& root = engine.CreateObject("GameManager");
    auto& gm = root.AddComponent<GameManager>();
    // The shipped screen reacts to the glass only; simulated events are for development.
    gm.debug = false;
    gm.ParentAppDebugMessage = GameManager::Message::OTHER;
    // The face indicator in the controller's hues, strong enough to see on a white card.
    gm.faceDetectedColor.a = 0.9f;
    gm.emotionOnColor.a = 0.9f;

    GameObject& hud = Place(engine.CreateObject("HUD"), 0, 0, 1080, 1920);
    gm.HUD = hud.GetRef();

    // 0: the page, never hidden.
    AddBox(hud, "Backdrop", 0, 0, 1080, 1920).AddComponent<platform::Panel>(kPage, 0);

    // Top bar: quit, clock, heart rate, counters.
    GameObject& top = AddBox(hud, ObjectNames::PersistentObjects, 0, 840, 1080, 240);
    top.AddComponent<platform::Panel>(kBar, 0);
    Button& quit = Localize(AddButton(
                                top, "quitButton", "Quit", -375, 45, 290, 130, false, "Quit",
                                [&gm] { gm.Quit(); }, kDanger),
                            "game_quit_button");
    quit.Object().GetComponentInChildren<Label>()->fontSize = 44; // room for a longer word
    quit.interactable = false;
    gm.quitButton = quit.Object().GetRef();
    GameObject& clock = AddBox(top, "gameTimerObject", 20, 50, 320, 120);
    clock.AddComponent<platform::Panel>(Color::Rgb(38, 50, 56), 60);
    auto& timer = clock.AddComponent<GameTimer>();
    Label& clockText = AddLabel(clock, "gameTimerText", "5:00", 0, 0, 300, 110, 72, kOnAccent, true);
    timer.gameTimerText = clockText.GetRef<Label>();
    gm.gameTimerObject = clock.GetRef();
    GameObject& hr = AddBox(top, "hrDisplay", 380, 50, 240, 110);
    AddPicture(hr, "Icon", "game/heart.svg", -70, 0, 80, 80);
    AddLabel(hr, "Text", "--", 40, 0, 140, 100, 60, kInk, true);
    hr.SetActive(false);
    gm.hrDisplay = hr.GetRef();
    gm.gemCounter = AddCounter(top, "gemCounter", "game/gem_counter.svg", -300, -65).GetRef();
    gm.correctCounter = AddCounter(top, "correctCounter", "game/check_correct.svg", 0, -65).GetRef();
    gm.incorrectCounter = AddCounter(top, "incorrectCounter", "game/check_incorrect.svg", 300, -65).GetRef();

    // Make-a-face panel: the target picture inside the face indicator, the instruction, the
    // waiting sign and the answer mark.
    GameObject& makeFace = AddBox(hud, ObjectNames::MakeFaceScreen, 0, 215, 1080, 990);
    gm.makeFaceScreen = makeFace.GetRef();
    GameObject& faceLayout = AddBox(makeFace, ObjectNames::VerticalLayout, 0, 0, 1080, 990);
    AddBox(makeFace, ObjectNames::HorizontalLayout, 0, 0, 0, 0);
    GameObject& background = AddBox(faceLayout, "background", 0, 0, 980, 990);
    background.AddComponent<platform::Image>().color = Color { 1, 1, 1, 1 };
    gm.background = background.GetRef();
    auto& cursor = AddPicture(faceLayout, "cursor", "game/face_indicator.svg", 0, 170, 560, 560);
    cursor.color = Color { 1, 1, 1, 0 };
    cursor.Object().SetActive(false);
    gm.cursor = cursor.Object().GetRef();
    auto& emoticon = AddPicture(faceLayout, "emoticonObject", "game/emotion_happy.svg", 0, 170, 440, 440);
    // Below the face indicator's ring, not under it.
    AddLabel(emoticon.Object(), ObjectNames::Word, "HAPPY", 0, -345, 700, 100, 84, kInk, true);
    gm.emoticonObject = emoticon.Object().GetRef();
    GameObject& makeAFace = AddBox(faceLayout, "makeAFace", 0, -390, 940, 120);
    auto& makeAFaceLabel = Localize(makeAFace.AddComponent<Label>("Ask your child to make this face", 50),
                                    "game_make_a_face_text");
    makeAFaceLabel.color = kInk;
    makeAFaceLabel.bold = true;
    makeAFace.SetActive(false);
    gm.makeAFace = makeAFace.GetRef();
    GameObject& awaiting = AddBox(faceLayout, "awaitingResponseObject", 0, -390, 940, 120);
    AddPicture(awaiting, "Icon", "game/hourglass.svg", -380, 0, 100, 100);
    Localize(AddLabel(awaiting, "Text", "Waiting for the answer", 50, 0, 780, 110, 52, kInk, true),
             "game_awaiting_answer_text");
    awaiting.SetActive(false);
    gm.awaitingResponseObject = awaiting.GetRef();
    GameObject& check = AddBox(faceLayout, "checkmarkObject", 330, 380, 140, 140);
    check.AddComponent<platform::Image>("game/check_correct.svg").blocksTouches = false;
    auto& checkChooser = check.AddComponent<platform::ImageChooser>();
    checkChooser.images = { "game/check_incorrect.svg", "game/check_correct.svg" };
    check.SetActive(false);
    gm.checkmarkObject = check.GetRef();
    gm.checkMarkLoader = checkChooser.GetRef<platform::ImageChooser>();
    auto& faceScreen = makeFace.AddComponent<MakeAFaceScreen>();
    for (const char* word : { "happy", "sad", "surprised", "angry", "fear", "contempt", "disgust" })
        faceScreen.publicEmoticonList.push_back({ word, std::string("game/emotion_") + word + ".svg" });
    faceScreen.emoticonObject = emoticon.Object().GetRef();
    makeFace.SetActive(false);

    // Incorrect-answer panel: the asked-for face beside the one the child picked.
    GameObject& incorrect = AddCard(hud, ObjectNames::IncorrectScreen, 0, 215, 1000, 990);
    gm.incorrectScreen = incorrect.GetRef();
    auto& incorrectScreen = incorrect.AddComponent<ChidIncorrectScreen>();
    GameObject& asked = AddCard(incorrect, "childCorrectObject", -245, 0, 460, 720, Color::Rgb(232, 245, 233));
    Localize(AddLabel(asked, "Caption", "Asked for", 0, 250, 420, 110, 44, Color::Rgb(46, 125, 50), true),
             "game_asked_for_caption");
    auto& askedPicture = AddPicture(asked, ObjectNames::CorrectEmotion, "game/emotion_happy.svg", 0, 20, 340, 340);
    AddLabel(askedPicture.Object(), ObjectNames::Word, "HAPPY", 0, -230, 440, 90, 48, kInk, true);
    GameObject& picked = AddCard(incorrect, "childIncorrectObject", 245, 0, 460, 720, Color::Rgb(255, 235, 238));
    Localize(AddLabel(picked, "Caption", "Child picked", 0, 250, 420, 110, 44, Color::Rgb(198, 40, 40), true),
             "game_child_picked_caption");
    auto& pickedPicture = AddPicture(picked, ObjectNames::IncorrectEmotion, "game/emotion_sad.svg", 0, 20, 340, 340);
    AddLabel(pickedPicture.Object(), ObjectNames::Word, "SAD", 0, -230, 440, 90, 48, kInk, true);
    gm.childCorrectObject = asked.GetRef();
    gm.childIncorrectObject = picked.GetRef();
    incorrectScreen.correctEmotionObject = asked.GetRef();
    incorrectScreen.incorrectEmotionObject = picked.GetRef();
    incorrect.SetActive(false);

    // What the face indicator's colours mean, the first time it shows; the prompt takes its place.
    GameObject& legend = AddCard(hud, "ringLegend", 0, -520, 900, 300, kCard, 36);
    const struct {
        const char* name;
        Color colour;
        const char* key;
        const char* text;
    } rings[] = { { "FaceSeen", gm.faceDetectedColor, "game_legend_face_seen", "Face seen" },
                  { "Recognised", gm.emotionOnColor, "game_legend_recognised", "Emotion recognised" },
                  { "Correct", gm.correctColor, "game_legend_correct", "Right answer" } };
    for (int i = 0; i < 3; ++i) {
        GameObject& row = AddBox(legend, rings[i].name, 0, 90 - i * 90.0f, 820, 80);
        Color ring = rings[i].colour;
        ring.a = 1;
        AddBox(row, "Ring", -370, 0, 56, 56).AddComponent<platform::Panel>(ring, 28);
        Localize(AddLabel(row, "Text", rings[i].text, 50, 0, 700, 80, 44, kInk), rings[i].key).align =
            platform::TextAlign::Left;
    }
    legend.SetActive(false);
    gm.ringLegend = legend.GetRef();

    // Prompt panel: the sentence for the adult to read, filled by the prompt panel's builder.
    // 900 wide: its pulse (up to 1.15 times) stays within the screen's edges.
    GameObject& prompt = AddBox(hud, ObjectNames::PromptScreen, 0, -520, 900, 380);
    gm.promptScreen = prompt.GetRef();
#ifdef VELQUIN_HAS_PROMPT_PANEL
    BuildPromptPanel(prompt);
#endif
    // Shown with the round's first prompt.
    prompt.SetActive(false);

    // Gem panel: what the child did well, then the gem to award.
    GameObject& gemPanel = AddCard(hud, "gemScreen", 0, -5, 1000, 1430);
    gm.gemScreen = gemPanel.GetRef();
    Localize(AddLabel(gemPanel, "Title", "Award gems", 0, 610, 900, 110, 72, kInk, true), "game_gems_title");
    Localize(AddLabel(gemPanel, "Question", "What did your child do well?", 0, 505, 900, 90, 48, kSoftInk),
             "game_gems_question");
    Button* choices[3] = {};
    const char* choiceTexts[3] = { "Made the face", "Picked the right face", "Kept trying" };
    const char* choiceKeys[3] = { "game_feedback_made_face", "game_feedback_right_face", "game_feedback_kept_trying" };
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Feedback" + std::to_string(i + 1);
        Button& choice = AddButton(gemPanel, name, choiceTexts[i], 0, 370 - i * 155.0f, 820, 130, false,
                                   "clickOnFeedback", [&gm] { gm.clickOnFeedback(); });
        auto* panel = choice.Object().GetComponent<platform::Panel>();
        panel->background = Theme::SurfaceTint;
        panel->border = kHighlight;
        panel->borderWidth = 0;
        // The highlight of the chosen answer comes on before the others lock.
        platform::Ref<platform::Panel> outline = panel->GetRef<platform::Panel>();
        choice.onClick.Clear();
        choice.onClick.Add("Highlight", [outline] {
            if (outline)
                outline->borderWidth = 10;
        });
        choice.onClick.Add("clickOnFeedback", [&gm] { gm.clickOnFeedback(); });
        Localize(choice, choiceKeys[i]);
        choices[i] = &choice;
    }
    gm.feedbackPrompt1 = choices[0]->GetRef<Button>();
    gm.feedbackPrompt2 = choices[1]->GetRef<Button>();
    gm.feedbackPrompt3 = choices[2]->GetRef<Button>();
    const std::string awardText = "Tap a gem to award " + std::to_string(gm.gemsEarnedBonus) + " gems";
    Label& award = AddLabel(gemPanel, "Award", awardText, 0, -90, 900, 90, 48, kSoftInk);
    award.Object().AddComponent<AwardText>().gems = gm.gemsEarnedBonus;
    for (int type = 1; type <= 3; ++type) {
        GameObject& award = AddCard(gemPanel, "ClickOnGemButton" + std::to_string(type), (type - 2) * 300.0f, -280,
                                    250, 250, Color::Rgb(240, 245, 250), 40);
        AddPicture(award, "Icon", "game/gem_type" + std::to_string(type) + ".svg", 0, 0, 190, 190);
        auto& button = award.AddComponent<Button>();
        button.onClick.Add("ClickOnGemButton", [&gm, type] { gm.ClickOnGemButton(type); });
        button.onClick.Add("CloseGemScreen", [&gm] { gm.CloseGemScreen(); });
    }
    Localize(AddButton(gemPanel, "CloseGemScreen", "Back to the round", 0, -580, 700, 130, false, "CloseGemScreen",
                       [&gm] { gm.CloseGemScreen(); }),
             "game_gems_back_button");
    gemPanel.SetActive(false);

    // Bottom bar: next round and gems.
    GameObject& bottom = AddBox(hud, ObjectNames::VerticalLayout, 0, -850, 1080, 220);
    GameObject& next = AddBox(bottom, "nextRoundButtonObject", -140, 0, 680, 170);
    next.AddComponent<platform::Image>("game/next_round_wait.svg").preserveAspect = false;
    auto& nextChooser = next.AddComponent<platform::ImageChooser>();
    nextChooser.images = { "game/next_round_plain.svg", "game/next_round_ready.svg", "game/next_round_wait.svg" };
    nextChooser.index = 2;
    auto& nextButton = next.AddComponent<Button>();
    nextButton.interactable = false;
    nextButton.onClick.Add("ClickOnNextRoundButton", [&gm] { gm.ClickOnNextRoundButton(); });
    Label& nextText = AddLabel(next, "nextRoundBtnText", "SKIP ROUND", 30, 4, 560, 150, 52, kOnAccent, true);
    // Locked reads as locked by its padlock (and the renderer's greys), never by fading the text.
    GameObject& padlock = AddBox(next, "Lock", -285, 4, 64, 64);
    padlock.AddComponent<platform::Image>("game/lock.svg").blocksTouches = false;
    next.AddComponent<ShowWhileLocked>().marker = padlock.GetRef();
    next.SetActive(false);
    gm.nextRoundButtonObject = next.GetRef();
    gm.nextRoundButton = nextButton.GetRef<Button>();
    gm.nextRoundBtnText = nextText.GetRef<Label>();
    gm.nextRoundButtonLoader = nextChooser.GetRef<platform::ImageChooser>();
    GameObject& gemsObject = AddBox(bottom, "gemsButtonObject", 360, 0, 280, 170);
    gemsObject.AddComponent<platform::Panel>(kHighlight, 85);
    // The word under the icon has the button's whole width: some languages' word is long.
    AddPicture(gemsObject, "Icon", "game/gem_counter.svg", 0, 30, 80, 80);
    Localize(AddLabel(gemsObject, "Text", "Gems", 0, -48, 250, 56, 38, kInk, true), "game_gems_button");
    auto& gemsButton = gemsObject.AddComponent<Button>();
    gemsButton.interactable = false;
    gemsButton.onClick.Add("ChangeToGemScreen", [&gm] { gm.ChangeToGemScreen(); });
    gemsObject.SetActive(false);
    gm.gemsButtonObject = gemsObject.GetRef();
    gm.gemsButton = gemsButton.GetRef<Button>();
    AddBox(hud, ObjectNames::HorizontalLayout, 0, 0, 0, 0);

    // The titles of the panels below have room for two lines: some languages need them.

    // Welcome panel: starts the game once the glass is connected.
    GameObject& welcome = AddBox(hud, ObjectNames::WelcomeScreen, 0, 0, 1080, 1920);
    welcome.AddComponent<platform::Panel>(kPage, 0);
    auto& intro = welcome.AddComponent<IntialScreen>();
    GameObject& welcomeCard = AddCard(welcome, "Card", 0, 20, 960, 1420);
    AddPicture(welcomeCard, "Picture", "game/emotion_happy.svg", 0, 420, 360, 360);
    Localize(AddLabel(welcomeCard, "Title", "Let's play Kelvo!", 0, 160, 900, 170, 68, kInk, true),
             "game_welcome_title");
    Localize(AddLabel(welcomeCard, "Text",
                      "Your child makes the face shown here, then picks the matching face on the glass. "
                      "Tap Start when your child is ready.",
                      0, -75, 860, 290, 48, kSoftInk),
             "game_welcome_text");
    Button& start = Localize(AddButton(welcomeCard, "continueButton", "Start", 0, -335, 640, 150, true, "beginGame",
                                       [&intro] { intro.beginGame(); }),
                             "game_start_button");
    start.interactable = false;
    intro.continueButton = start.GetRef<Button>();
    intro.quitButton = quit.GetRef<Button>();
    // Why Start is locked, while it is.
    Label& waiting = Localize(AddLabel(welcomeCard, "waitingText", "Waiting for the glass...", 0, -455, 860, 70, 42,
                                       kSoftInk),
                              "game_waiting_for_glass");
    intro.waitingText = waiting.Object().GetRef();
    // The welcome panel covers the quit button: its own way back.
    Localize(AddButton(welcomeCard, "BackButton", "Back", 0, -590, 480, 130, false, "LeaveGame", [] { LeaveGame(); }),
             "game_back_button");
    gm.welcomeScreen = welcome.GetRef();

    // Quit panel.
    GameObject* card = nullptr;
    GameObject& quitPanel = AddCover(hud, "quitScreen", 760, card);
    Localize(AddLabel(*card, "Title", "End this game?", 0, 245, 860, 150, 64, kInk, true), "game_quit_title");
    Localize(AddLabel(*card, "Text", "The glass will stop the game too.", 0, 95, 860, 110, 48, kSoftInk),
             "game_quit_text");
    Button& endGame = Localize(AddButton(
                                   *card, "EndGame", "End game", 0, -90, 700, 140, true, "EndGame",
                                   [&gm] { gm.EndGame(); }, kDanger),
                               "game_end_game_button");
    endGame.onClick.Add("LeaveGame", [] { LeaveGame(); });
    Localize(AddButton(*card, "CancelQuit", "Keep playing", 0, -270, 700, 140, false, "CancelQuit",
                       [&gm] { gm.CancelQuit(); }),
             "game_keep_playing_button");
    gm.quitScreen = quitPanel.GetRef();

    // Continue panel of the clock.
    GameObject& contPanel = AddCover(hud, "ContScreen", 820, card);
    Localize(AddLabel(*card, "Title", "Time is up!", 0, 275, 860, 150, 64, kInk, true), "game_time_up_title");
    Localize(AddLabel(*card, "Text", "Play one more minute?", 0, 125, 860, 100, 52, kSoftInk), "game_time_up_text");
    Button& more = Localize(AddButton(*card, "ContinueScript", "One more minute", 0, -70, 720, 150, true,
                                      "ContinueScript", [] { ContinueScreenHandler::ContinueScript(); }),
                            "game_one_more_minute_button");
    more.onClick.Add("Hide", HideOnTap(contPanel));
    Button& stop = Localize(AddButton(
                                *card, "EndGameScript", "End game", 0, -260, 720, 150, false, "EndGameScript",
                                [] { ContinueScreenHandler::EndGameScript(); }, kDanger),
                            "game_end_game_button");
    stop.onClick.Add("Hide", HideOnTap(contPanel));
    contPanel.AddComponent<ContinueScreenHandler>();
    timer.ContScreen = contPanel.GetRef();

    // Summary.
    GameObject& summary = AddCover(hud, "gameSummaryScreen", 1240, card);
    // Its text comes with the game's figures: a game without answers is not called great.
    AddLabel(*card, ObjectNames::SummaryTitle, "Great game!", 0, 490, 860, 170, 72, kInk, true);
    AddLabel(*card, ObjectNames::TotalTime, "Total Time: 0:00", 0, 340, 860, 100, 60, kInk);
    AddLabel(*card, ObjectNames::TotalGems, "Total Gems: 0", 0, 220, 860, 100, 60, kInk);
    GameObject& summaryCorrect = AddCounter(*card, ObjectNames::CorrectCounter, "game/check_correct.svg", -170, 80);
    GameObject& summaryIncorrect = AddCounter(*card, ObjectNames::IncorrectCounter, "game/check_incorrect.svg", 170, 80);
    (void)summaryCorrect;
    (void)summaryIncorrect;
    AddLabel(*card, ObjectNames::Accuracy, "Accuracy: 0%", 0, -60, 860, 110, 64, kAccent, true);
    Localize(AddButton(*card, "ReInitializeGame", "Play again", 0, -280, 720, 150, true, "ReInitializeGame",
                       [&gm] { gm.ReInitializeGame(); }),
             "game_play_again_button");
    Localize(AddButton(*card, "LeaveGame", "Done", 0, -460, 720, 140, false, "LeaveGame", [] { LeaveGame(); }),
             "game_done_button");
    gm.gameSummaryScreen = summary.GetRef();

    // Link-lost panel: the glass went away; wait for it, make the phone visible, or end the
    // game. Once the glass is back it says so, with a success mark and a way on.
    GameObject& lost = AddCover(hud, "bluetoothLostObject", 1200, card);
    GameObject& lostIcon = AddBox(*card, "Icon", 0, 430, 220, 220);
    lostIcon.AddComponent<platform::Image>("game/link_lost.svg").blocksTouches = false;
    auto& lostIconChooser = lostIcon.AddComponent<platform::ImageChooser>();
    lostIconChooser.images = { "game/link_lost.svg", "game/link_ok.svg" };
    gm.linkStateIcon = lostIconChooser.GetRef<platform::ImageChooser>();
    Label& lostText = AddLabel(*card, "connectionLostText", "Oops Connection Lost!", 0, 240, 900, 120, 60, kInk, true);
    Label& lostHint = Localize(AddLabel(*card, "Text", "Is the glass on and close by?", 0, 130, 860, 100, 48, kSoftInk),
                               "game_link_lost_hint");
    gm.linkLostHint = lostHint.Object().GetRef();
    Label& backHint = Localize(AddLabel(*card, "BackText", "The glass is back. Tap Continue to play on.", 0, 120, 860,
                                        130, 48, kSoftInk),
                               "game_link_back_hint");
    backHint.Object().SetActive(false);
    gm.linkBackHint = backHint.Object().GetRef();
    Button& pair = AddButton(*card, "pairingButtonObject", "Tap to Pair", 0, -50, 720, 150, true, "ClickToPair",
                             [&gm] { gm.ClickToPair(); });
    gm.pairingButtonObject = pair.Object().GetRef();
    // In the pairing button's place once the glass is back.
    Button& reconnect = Localize(AddButton(
                                     *card, "reconnectButton", "Continue", 0, -50, 720, 150, true,
                                     "ContinueAfterReconnect", [&gm] { gm.ContinueAfterReconnect(); },
                                     kSuccess),
                                 "game_reconnect_button");
    reconnect.Object().SetActive(false);
    gm.reconnectButton = reconnect.Object().GetRef();
    Button& visible = Localize(AddButton(*card, "ClickToConnect", "Make phone visible", 0, -410, 720, 140, false,
                                         "ClickToConnect", [&gm] { gm.ClickToConnect(); }),
                               "game_make_visible_button");
    visible.Object().GetComponentInChildren<Label>()->fontSize = 44; // two lines of it fit
    gm.makeVisibleButton = visible.Object().GetRef();
    Localize(AddButton(
                 *card, "EndGameAfterLinkLost", "End game", 0, -230, 720, 140, false, "EndGameAfterLinkLost",
                 [&gm] { gm.EndGameAfterLinkLost(); }, kDanger),
             "game_end_game_button");
    gm.connectionLostText = lostText.GetRef<Label>();
    gm.bluetoothLostObject = lost.GetRef();

    Label& exitText = Localize(AddLabel(hud, "exitTextForIos", "Press the Home button to leave the game.", 0, -700,
                                        900, 80, 40, kSoftInk),
                               "game_exit_ios_text");
    gm.exitTextForIos = exitText.Object().GetRef();

    // The back key goes back one step: out of the welcome panel or a finished game, out of a
    // panel, or to the quit panel during a round.
    engine.SetBackAction(root, [&gm, contRef = contPanel.GetRef(), lostRef = lost.GetRef()] {
        auto shown = [](const platform::ObjectRef& object) { return object && object->ActiveInHierarchy(); };
        if (shown(gm.welcomeScreen) || shown(gm.gameSummaryScreen))
            LeaveGame();
        else if (shown(gm.quitScreen))
            gm.CancelQuit();
        else if (shown(gm.gemScreen))
            gm.CloseGemScreen();
        else if (shown(contRef) || shown(lostRef))
            return; // these panels ask for an answer
        else if (auto* button = gm.quitButton ? gm.quitButton->GetComponent<Button>() : nullptr)
            button->Click();
    });
}

} // namespace velquin
