// The game screen "KelvoGame", on which the adult steers one game of Kelvo: the HUD with its
// top bar (quit, clock, heart rate, counters), the make-a-face panel, the incorrect-answer
// panel, the prompt panel, the gem panel, the bottom bar (next round, gems), and the panels that
// cover the round (welcome, quit, continue, summary, link lost). One builder per panel, each
// creating its widgets, handing them to the controller's fields and binding its buttons.
#include "screens/KelvoGameScreen.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "account/PersistentVariables.h"
#include "foundation/Ellipsis.h"
#include "foundation/ObjectNames.h"
#include "foundation/Utils.h"
#include "game/ChidIncorrectScreen.h"
#include "game/ContinueScreenHandler.h"
#include "game/GameManager.h"
#include "game/GameTimer.h"
#include "game/IntialScreen.h"
#include "game/MakeAFaceScreen.h"
#include "game/ShowPromptScreen.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/GameHistory.h"
#include "screens/LockMark.h"
#include "screens/PromptPanel.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/TextFlow.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using kit::Anchor;
using kit::ButtonShape;
using kit::ButtonStyle;
using kit::Call;
using kit::Touches;
using kit::Weight;
using platform::Button;
using platform::Color;
using platform::GameObject;
using platform::Label;

// The app's palette, with type larger than other screens': the adult reads this screen at arm's
// length while watching the child.
constexpr Color kSuccess = Color::Rgb(46, 125, 50); ///< white on it 5.1:1
constexpr Color kShade = Color::Rgb(16, 24, 32, 0.6f);
constexpr float kCardRadius = 48;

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

/// Shows its object exactly while `other` is hidden.
class ShowWhileHidden : public platform::Component {
public:
    platform::ObjectRef other;

    void Update() override
    {
        auto* label = Object().GetComponent<Label>();
        const bool show = !(other && other->ActiveSelf());
        if (label && label->Enabled() != show)
            label->SetEnabled(show);
    }
};

/// Turns its object clockwise, as a busy sign.
class Spin : public platform::Component {
public:
    float degreesPerSecond { 180 };

    void Update() override
    {
        auto& layout = Object().GetLayout();
        layout.rotation = std::fmod(layout.rotation - degreesPerSecond * static_cast<float>(platform::Engine::Get().DeltaTime()), 360.0f);
        // 30 frames a second turn it 6 degrees each: smooth enough for a busy sign.
        platform::Engine::Get().RequestFrame(1.0 / 30.0);
    }
};

/// A picture that lets touches through to what lies under it.
platform::Image& AddPicture(GameObject& parent, const std::string& name, const std::string& sprite, platform::Vec2 at,
                            platform::Vec2 size)
{
    return kit::AddImage(parent, { .name = name, .sprite = sprite, .at = at, .size = size, .touches = Touches::PassThrough });
}

/// A full-screen shade with a card in its middle: the panels that cover the round; the card.
GameObject& AddCover(GameObject& hud, const std::string& name, float cardHeight)
{
    GameObject& cover = kit::AddPanel(hud, { .name = name, .size = kit::kCanvas, .colour = kShade, .anchor = Anchor::Fill });
    GameObject& card = kit::AddPanel(cover, { .name = "Card", .size = { 940, cardHeight }, .radius = kCardRadius });
    cover.SetActive(false);
    return card;
}

/// The cover a card returned by AddCover is on.
GameObject& CoverOf(GameObject& card) { return *card.Parent(); }

/// A counter of the top bar or the summary: an icon and its number.
GameObject& AddCounter(GameObject& parent, const std::string& name, const std::string& sprite, platform::Vec2 at)
{
    GameObject& counter = kit::Place(parent, { name, at, { 200, 110 } });
    AddPicture(counter, "Icon", sprite, { -50, 0 }, { 84, 84 });
    kit::AddLabel(counter, { .name = "Text", .text = "0", .at = { 48, 0 }, .size = { 110, 100 }, .fontSize = 60, .weight = Weight::Bold });
    return counter;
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

/// Hides the cover `panel` once one of its buttons is tapped (for panels the controller never closes).
kit::Action HideOnTap(GameObject& panel)
{
    return Call("Hide", panel.GetRef(), [](GameObject& shown) { shown.SetActive(false); });
}

/// Top bar: quit, clock, heart rate, counters. The quit button, locked until the game starts.
Button& AddTopBar(GameObject& hud, GameManager& gm, GameTimer*& timer)
{
    GameObject& top = kit::AddPanel(hud, { .name = ObjectNames::PersistentObjects, .at = { 0, 840 }, .size = { 1080, 240 }, .anchor = Anchor::Top });
    Button& quit = kit::AddButton(top, { .name = "quitButton", .text = "Quit", .key = "game_quit_button", .at = { -375, 45 }, .size = { 290, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .colour = Theme::Danger,
                                         .fontSize = 44, // room for a longer word
                                         .onClick = { Call("Quit", gm, &GameManager::Quit) } });
    quit.interactable = false;
    // On its shoulder: a long word leaves no room beside it.
    kit::AddLockMark(quit, { 126, 42 }, 52, kit::LockPlace::Shoulder);
    gm.quitButton = quit.Object().GetRef();

    GameObject& clock = kit::AddPanel(top, { .name = "gameTimerObject", .at = { 20, 50 }, .size = { 320, 120 }, .colour = Color::Rgb(38, 50, 56), .radius = 60 });
    timer = &clock.AddComponent<GameTimer>();
    Label& clockText = kit::AddLabel(clock, { .name = "gameTimerText", .text = "5:00", .size = { 300, 110 }, .fontSize = 72, .colour = Theme::OnPrimary, .weight = Weight::Bold });
    timer->gameTimerText = clockText.GetRef<Label>();
    gm.gameTimerObject = clock.GetRef();

    GameObject& hr = kit::Place(top, { "hrDisplay", { 380, 50 }, { 240, 110 } });
    AddPicture(hr, "Icon", "game/heart.svg", { -70, 0 }, { 80, 80 });
    kit::AddLabel(hr, { .name = "Text", .text = "--", .at = { 40, 0 }, .size = { 140, 100 }, .fontSize = 60, .weight = Weight::Bold });
    hr.SetActive(false);
    gm.hrDisplay = hr.GetRef();

    gm.gemCounter = AddCounter(top, "gemCounter", "game/gem_counter.svg", { -300, -65 }).GetRef();
    gm.correctCounter = AddCounter(top, "correctCounter", "game/check_correct.svg", { 0, -65 }).GetRef();
    gm.incorrectCounter = AddCounter(top, "incorrectCounter", "game/check_incorrect.svg", { 300, -65 }).GetRef();
    return quit;
}

/// The face indicator's look for each of its states (face seen, emotion recognised, right
/// answer): a broken, a closed and a double ring, each with its badge (an eye, a star, a tick),
/// so that the state reads without its colour.
constexpr const char* kRingSprites[3] = { "game/face_ring_seen.svg", "game/face_ring_recognised.svg", "game/face_ring_correct.svg" };
constexpr const char* kRingBadges[3] = { "game/ring_badge_seen.svg", "game/ring_badge_recognised.svg", "game/ring_badge_correct.svg" };

/// A ring of the face indicator `size` wide in the look of `state` (0 to 2), tinted `tint`,
/// with its badge (`badgeShare` of the ring's width) on the ring at the upper left.
GameObject& AddRing(GameObject& parent, const std::string& name, platform::Vec2 at, float size, Color tint, int state,
                    float badgeShare)
{
    GameObject& ring = kit::AddImage(parent, { .name = name, .sprite = kRingSprites[state], .at = at, .size = { size, size }, .tint = tint, .touches = Touches::PassThrough })
                           .Object();
    // The ring's centre line is 88 of the sprite's 220: the badge sits on it at 135 degrees.
    const float onRing = size * 88 / 220 * 0.7071f;
    GameObject& badge = AddPicture(ring, "Badge", kRingBadges[state], { -onRing, onRing }, { size * badgeShare, size * badgeShare }).Object();
    ring.AddComponent<platform::ImageChooser>().images.assign(std::begin(kRingSprites), std::end(kRingSprites));
    badge.AddComponent<platform::ImageChooser>().images.assign(std::begin(kRingBadges), std::end(kRingBadges));
    return ring;
}

/// The face to make: the target picture inside the face indicator, with its word.
void AddFacePicture(GameObject& faceLayout, GameManager& gm)
{
    GameObject& background = kit::AddImage(faceLayout, { .name = "background", .size = { 980, 990 }, .tint = Color { 1, 1, 1, 1 } }).Object();
    gm.background = background.GetRef();
    GameObject& emoticon = AddPicture(faceLayout, "emoticonObject", "game/emotion_happy.svg", { 0, 170 }, { 440, 440 }).Object();
    // Below the face indicator's ring, not under it.
    kit::AddLabel(emoticon, { .name = ObjectNames::Word, .text = "HAPPY", .at = { 0, -360 }, .size = { 700, 100 }, .fontSize = 84, .weight = Weight::Bold });
    gm.emoticonObject = emoticon.GetRef();
    // Over the face: its badge overlaps the face's edge, as a badge on a picture does.
    GameObject& cursor = AddRing(faceLayout, "cursor", { 0, 170 }, 616, Color { 1, 1, 1, 0 }, 0, 0.21f);
    cursor.SetActive(false);
    gm.cursor = cursor.GetRef();
    gm.cursorLoaders = { cursor.GetComponent<platform::ImageChooser>()->GetRef<platform::ImageChooser>(),
                         cursor.FindChild("Badge")->GetComponent<platform::ImageChooser>()->GetRef<platform::ImageChooser>() };
}

/// The instruction, the waiting sign and the answer mark, under and beside the face.
void AddFaceSigns(GameObject& faceLayout, GameManager& gm)
{
    Label& makeAFace = kit::AddLabel(faceLayout, { .name = "makeAFace", .text = "Ask your child to make this face", .key = "game_make_a_face_text", .at = { 0, -390 }, .size = { 940, 120 }, .fontSize = 50, .weight = Weight::Bold });
    makeAFace.Object().SetActive(false);
    gm.makeAFace = makeAFace.Object().GetRef();

    GameObject& awaiting = kit::Place(faceLayout, { "awaitingResponseObject", { 0, -390 }, { 940, 120 } });
    AddPicture(awaiting, "Icon", "game/hourglass.svg", { -380, 0 }, { 100, 100 });
    kit::AddLabel(awaiting, { .name = "Text", .text = "Waiting for the answer", .key = "game_awaiting_answer_text", .at = { 50, 0 }, .size = { 780, 110 }, .fontSize = 52, .weight = Weight::Bold });
    awaiting.SetActive(false);
    gm.awaitingResponseObject = awaiting.GetRef();

    GameObject& check = AddPicture(faceLayout, "checkmarkObject", "game/check_correct.svg", { 330, 380 }, { 140, 140 }).Object();
    auto& checkChooser = check.AddComponent<platform::ImageChooser>();
    checkChooser.images = { "game/check_incorrect.svg", "game/check_correct.svg" };
    check.SetActive(false);
    gm.checkmarkObject = check.GetRef();
    gm.checkMarkLoader = checkChooser.GetRef<platform::ImageChooser>();
}

/// Make-a-face panel.
void AddMakeFacePanel(GameObject& hud, GameManager& gm)
{
    // Under the top bar; the prompt below it keeps the middle, so the room a tall phone adds
    // lies evenly above and below the prompt.
    GameObject& makeFace = kit::Place(hud, { ObjectNames::MakeFaceScreen, { 0, 215 }, { 1080, 990 }, Anchor::Top });
    gm.makeFaceScreen = makeFace.GetRef();
    GameObject& faceLayout = kit::Place(makeFace, { ObjectNames::VerticalLayout, {}, { 1080, 990 } });
    kit::Place(makeFace, { ObjectNames::HorizontalLayout, {}, {} });
    AddFacePicture(faceLayout, gm);
    AddFaceSigns(faceLayout, gm);
    auto& faceScreen = makeFace.AddComponent<MakeAFaceScreen>();
    for (const char* word : { "happy", "sad", "surprised", "angry", "fear", "contempt", "disgust" })
        faceScreen.publicEmoticonList.push_back({ word, std::string("game/emotion_") + word + ".svg" });
    faceScreen.emoticonObject = gm.emoticonObject;
    makeFace.SetActive(false);
}

struct FaceCardDef {
    std::string name {};
    std::string caption {};
    std::string key {};
    float x { 0 };
    Color wash {};
    Color ink {};
    std::string picture {}; ///< the picture's name, looked up by the panel
    std::string sprite {};
    std::string word {};
};

/// One side of the incorrect-answer panel: a caption over a face and its word.
GameObject& AddFaceCard(GameObject& panel, const FaceCardDef& def)
{
    GameObject& card = kit::AddPanel(panel, { .name = def.name, .at = { def.x, 0 }, .size = { 460, 720 }, .colour = def.wash, .radius = kCardRadius });
    kit::AddLabel(card, { .name = "Caption", .text = def.caption, .key = def.key, .at = { 0, 250 }, .size = { 420, 110 }, .fontSize = 44, .colour = def.ink, .weight = Weight::Bold });
    GameObject& picture = AddPicture(card, def.picture, def.sprite, { 0, 20 }, { 340, 340 }).Object();
    kit::AddLabel(picture, { .name = ObjectNames::Word, .text = def.word, .at = { 0, -230 }, .size = { 440, 90 }, .fontSize = 48, .weight = Weight::Bold });
    return card;
}

/// Incorrect-answer panel: the asked-for face beside the one the child picked.
void AddIncorrectPanel(GameObject& hud, GameManager& gm)
{
    GameObject& incorrect = kit::AddPanel(hud, { .name = ObjectNames::IncorrectScreen, .at = { 0, 215 }, .size = { 1000, 990 }, .radius = kCardRadius, .anchor = Anchor::Top });
    gm.incorrectScreen = incorrect.GetRef();
    auto& incorrectScreen = incorrect.AddComponent<ChidIncorrectScreen>();
    GameObject& asked = AddFaceCard(incorrect, { .name = "childCorrectObject", .caption = "Asked for", .key = "game_asked_for_caption", .x = -245, .wash = Color::Rgb(232, 245, 233), .ink = Color::Rgb(46, 125, 50), .picture = ObjectNames::CorrectEmotion, .sprite = "game/emotion_happy.svg", .word = "HAPPY" });
    GameObject& picked = AddFaceCard(incorrect, { .name = "childIncorrectObject", .caption = "Child picked", .key = "game_child_picked_caption", .x = 245, .wash = Color::Rgb(255, 235, 238), .ink = Color::Rgb(198, 40, 40), .picture = ObjectNames::IncorrectEmotion, .sprite = "game/emotion_sad.svg", .word = "SAD" });
    gm.childCorrectObject = asked.GetRef();
    gm.childIncorrectObject = picked.GetRef();
    incorrectScreen.correctEmotionObject = asked.GetRef();
    incorrectScreen.incorrectEmotionObject = picked.GetRef();
    incorrect.SetActive(false);
}

/// What the face indicator's looks mean, the first time it shows; the prompt takes its place.
void AddRingLegend(GameObject& hud, GameManager& gm)
{
    GameObject& legend = kit::AddPanel(hud, { .name = "ringLegend", .at = { 0, -520 }, .size = { 900, 300 }, .radius = 36 });
    const struct {
        const char* name {};
        Color colour {};
        const char* key {};
        const char* text {};
    } rings[] = { { "FaceSeen", gm.faceDetectedColor, "game_legend_face_seen", "Face seen" },
                  { "Recognised", gm.emotionOnColor, "game_legend_recognised", "Emotion recognised" },
                  { "Correct", gm.correctColor, "game_legend_correct", "Right answer" } };
    for (int i = 0; i < 3; ++i) {
        GameObject& row = kit::Place(legend, { rings[i].name, { 0, 90 - i * 90.0f }, { 820, 80 } });
        Color ring = rings[i].colour;
        ring.a = 1;
        // The ring as the face indicator draws it, its badge large enough to read.
        AddRing(row, "Ring", { -366, 0 }, 84, ring, i, 0.46f);
        kit::AddLabel(row, { .name = "Text", .text = rings[i].text, .key = rings[i].key, .at = { 50, 0 }, .size = { 700, 80 }, .fontSize = 44, .align = kit::TextAlign::Left });
    }
    legend.SetActive(false);
    gm.ringLegend = legend.GetRef();
}

/// Prompt panel: the sentence for the adult to read, filled by the prompt panel's builder.
void AddPrompt(GameObject& hud, GameManager& gm)
{
    // 900 wide: its pulse (up to 1.15 times) stays within the screen's edges.
    GameObject& prompt = kit::Place(hud, { ObjectNames::PromptScreen, { 0, -520 }, { 900, 380 } });
    gm.promptScreen = prompt.GetRef();
    BuildPromptPanel(prompt);
    // Shown with the round's first prompt.
    prompt.SetActive(false);
}

/// The gem panel's three answers to "what did your child do well?".
void AddFeedbackChoices(GameObject& gemPanel, GameManager& gm)
{
    const char* texts[3] = { "Made the face", "Picked the right face", "Kept trying" };
    const char* keys[3] = { "game_feedback_made_face", "game_feedback_right_face", "game_feedback_kept_trying" };
    platform::Ref<Button>* fields[3] = { &gm.feedbackPrompt1, &gm.feedbackPrompt2, &gm.feedbackPrompt3 };
    for (int i = 0; i < 3; ++i) {
        Button& choice = kit::AddButton(gemPanel, { .name = "Feedback" + std::to_string(i + 1), .text = texts[i], .at = { 0, 380 - i * 168.0f }, .size = { 820, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill });
        // A quiet wash, outlined in the highlight once chosen.
        auto& panel = *choice.Object().GetComponent<platform::Panel>();
        panel.background = Theme::SurfaceTint;
        panel.border = Theme::Accent;
        panel.borderWidth = 0;
        // The highlight of the chosen answer comes on before the others lock.
        kit::Bind(choice, { Call("Highlight", panel.GetRef<platform::Panel>(), [](platform::Panel& p) { p.borderWidth = 10; }),
                            Call("clickOnFeedback", gm, &GameManager::clickOnFeedback) });
        kit::Localize(choice, keys[i]);
        // The two answers not picked lock; a long answer leaves no room on the face.
        kit::AddLockMark(choice, { 388, 46 }, 52, kit::LockPlace::Shoulder);
        *fields[i] = choice.GetRef<Button>();
    }
}

/// What a screen reader calls the three gems to award.
constexpr const char* kGemNames[3] = { "Award the red gem", "Award the green gem", "Award the blue gem" };

/// The three gems to award, each closing the panel.
void AddGemChoices(GameObject& gemPanel, GameManager& gm)
{
    for (int type = 1; type <= 3; ++type) {
        GameObject& award = kit::AddPanel(gemPanel, { .name = "ClickOnGemButton" + std::to_string(type), .at = { (type - 2) * 300.0f, -280 }, .size = { 250, 250 }, .colour = Color::Rgb(240, 245, 250), .radius = 40 });
        AddPicture(award, "Icon", "game/gem_type" + std::to_string(type) + ".svg", {}, { 190, 190 });
        kit::Name(award, "game_gem_award_name_" + std::to_string(type), kGemNames[type - 1]);
        Button& button = kit::Bind(award.AddComponent<Button>(), { Call("ClickOnGemButton", gm, [type](GameManager& g) { g.ClickOnGemButton(type); }),
                                                                   Call("CloseGemScreen", gm, &GameManager::CloseGemScreen) });
        // In the tile's corner, where no gem's outline reaches.
        kit::AddLockMark(button, { 88, 88 }, 56);
        gm.gemAwardButtons.push_back(button.GetRef<Button>());
    }
}

/// Gem panel: what the child did well, then the gem to award.
void AddGemPanel(GameObject& hud, GameManager& gm)
{
    GameObject& gemPanel = kit::AddPanel(hud, { .name = "gemScreen", .at = { 0, -5 }, .size = { 1000, 1430 }, .radius = kCardRadius });
    gm.gemScreen = gemPanel.GetRef();
    kit::AddLabel(gemPanel, { .name = "Title", .text = "Award gems", .key = "game_gems_title", .at = { 0, 610 }, .size = { 900, 110 }, .fontSize = 72, .weight = Weight::Bold });
    kit::AddLabel(gemPanel, { .name = "Question", .text = "What did your child do well?", .key = "game_gems_question", .at = { 0, 505 }, .size = { 900, 116 }, .fontSize = 48, .colour = Theme::TextMuted });
    AddFeedbackChoices(gemPanel, gm);
    // Until a choice is made the gems are locked, and this line says why.
    Label& first = kit::AddLabel(gemPanel, { .name = "ChooseFirst", .text = "First pick what your child did well.", .key = "game_gems_choose_first", .at = { 0, -70 }, .size = { 900, 90 }, .fontSize = 44, .colour = Theme::Text, .weight = Weight::Bold, .fit = kit::TextFit::Shrink });
    gm.gemChooseFirst = first.Object().GetRef();
    Label& award = kit::AddLabel(gemPanel, { .name = "Award", .text = "Tap a gem to award " + std::to_string(gm.gemsEarnedBonus) + " gems", .at = { 0, -70 }, .size = { 900, 90 }, .fontSize = 44, .colour = Theme::TextMuted, .fit = kit::TextFit::Shrink });
    award.Object().AddComponent<AwardText>().gems = gm.gemsEarnedBonus;
    // The award line shows once the choice is made, in the place of the line asking for it.
    award.Object().AddComponent<ShowWhileHidden>().other = first.Object().GetRef();
    AddGemChoices(gemPanel, gm);
    kit::AddLabel(gemPanel, { .name = "AwardHint", .text = "Your child sees the gem on the glass.", .key = "game_gems_award_hint", .at = { 0, -455 }, .size = { 900, 70 }, .fontSize = 38, .colour = Theme::TextMuted, .fit = kit::TextFit::Shrink });
    kit::AddButton(gemPanel, { .name = "CloseGemScreen", .text = "Back to the round", .key = "game_gems_back_button", .at = { 0, -580 }, .size = { 700, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .onClick = { Call("CloseGemScreen", gm, &GameManager::CloseGemScreen) } });
    gemPanel.SetActive(false);
}

/// Bottom bar: next round (with its padlock while locked) and gems.
void AddBottomBar(GameObject& hud, GameManager& gm)
{
    GameObject& bottom = kit::Place(hud, { ObjectNames::VerticalLayout, { 0, -850 }, { 1080, 220 }, Anchor::Bottom });
    GameObject& next = kit::AddImage(bottom, { .name = ShowPromptScreen::NEXT_ROUND_BUTTON_NAME, .sprite = "game/next_round_wait.svg", .at = { -142, 0 }, .size = { 680, 170 }, .aspect = kit::Aspect::Stretch })
                           .Object();
    auto& nextChooser = next.AddComponent<platform::ImageChooser>();
    nextChooser.images = { "game/next_round_plain.svg", "game/next_round_ready.svg", "game/next_round_wait.svg" };
    nextChooser.index = 2;
    auto& nextButton = kit::Bind(next.AddComponent<Button>(), { Call("ClickOnNextRoundButton", gm, &GameManager::ClickOnNextRoundButton) });
    nextButton.interactable = false;
    // One line that shrinks: the countdown stays beside its words in every language.
    Label& nextText = kit::AddLabel(next, { .name = "nextRoundBtnText", .text = "SKIP ROUND", .at = { 30, 4 }, .size = { 540, 150 }, .fontSize = 52, .colour = Theme::OnPrimary, .weight = Weight::Bold, .fit = kit::TextFit::OneLine });
    nextText.bestFit = true;
    // Locked reads as locked by its padlock (and the renderer's greys), never by fading the text.
    kit::AddLockMark(nextButton, { -285, 4 });
    next.SetActive(false);
    gm.nextRoundButtonObject = next.GetRef();
    gm.nextRoundButton = nextButton.GetRef<Button>();
    gm.nextRoundBtnText = nextText.GetRef<Label>();
    gm.nextRoundButtonLoader = nextChooser.GetRef<platform::ImageChooser>();

    GameObject& gems = kit::AddPanel(bottom, { .name = ShowPromptScreen::GEMS_BUTTON_NAME, .at = { 362, 0 }, .size = { 280, 170 }, .colour = Theme::Accent, .radius = 85 });
    // The word under the icon has the button's whole width: some languages' word is long.
    AddPicture(gems, "Icon", "game/gem_counter.svg", { 0, 30 }, { 80, 80 });
    kit::AddLabel(gems, { .name = "Text", .text = "Gems", .key = "game_gems_button", .at = { 0, -48 }, .size = { 250, 56 }, .fontSize = 38, .weight = Weight::Bold });
    auto& gemsButton = kit::Bind(gems.AddComponent<Button>(), { Call("ChangeToGemScreen", gm, &GameManager::ChangeToGemScreen) });
    gemsButton.interactable = false;
    // On the gem's shoulder, clear of the word under it.
    kit::AddLockMark(gemsButton, { 56, 54 }, 52, kit::LockPlace::Shoulder);
    gems.SetActive(false);
    gm.gemsButtonObject = gems.GetRef();
    gm.gemsButton = gemsButton.GetRef<Button>();
}

/// The message that confirms a gem award over the round for a few seconds: who got how many
/// gems, and what for.
void AddGemAwardNote(GameObject& hud, GameManager& gm)
{
    GameObject& note = kit::AddPanel(hud, { .name = "gemAwardNote", .at = { 0, -170 }, .size = { 960, 210 }, .colour = kSuccess, .radius = kCardRadius });
    AddPicture(note, "Icon", "game/gem_counter.svg", { -380, 0 }, { 120, 120 });
    kit::AddLabel(note, { .name = "Text", .text = "", .at = { 70, 35 }, .size = { 760, 90 }, .fontSize = 54, .colour = Theme::OnPrimary, .weight = Weight::Bold, .fit = kit::TextFit::Shrink });
    kit::AddLabel(note, { .name = "Reason", .text = "", .at = { 70, -50 }, .size = { 760, 70 }, .fontSize = 40, .colour = Theme::OnPrimary, .fit = kit::TextFit::Shrink });
    note.SetActive(false);
    gm.gemAwardNote = note.GetRef();
}

// The titles of the panels below have room for two lines: some languages need them.

/// Welcome panel: starts the game once the glass is connected.
void AddWelcomePanel(GameObject& hud, GameManager& gm, Button& quit)
{
    GameObject& welcome = kit::AddPanel(hud, { .name = ObjectNames::WelcomeScreen, .size = kit::kCanvas, .colour = Theme::Background, .anchor = Anchor::Fill });
    auto& intro = welcome.AddComponent<IntialScreen>();
    GameObject& card = kit::AddPanel(welcome, { .name = "Card", .at = { 0, 20 }, .size = { 960, 1420 }, .radius = kCardRadius });
    AddPicture(card, "Picture", "game/emotion_happy.svg", { 0, 420 }, { 360, 360 });
    kit::AddLabel(card, { .name = "Title", .text = "Let's play Kelvo!", .key = "game_welcome_title", .at = { 0, 160 }, .size = { 900, 170 }, .fontSize = 68, .weight = Weight::Bold });
    kit::AddLabel(card, { .name = "Text",
                          .text = "Your child makes the face shown here, then picks the matching face on the glass. "
                                  "Tap Start when your child is ready.",
                          .key = "game_welcome_text",
                          .at = { 0, -75 },
                          .size = { 860, 290 },
                          .fontSize = 48,
                          .colour = Theme::TextMuted });
    Button& start = kit::AddButton(card, { .name = "continueButton", .text = "Start", .key = "game_start_button", .at = { 0, -335 }, .size = { 640, 150 }, .shape = ButtonShape::Pill, .onClick = { Call("beginGame", intro, &IntialScreen::beginGame) } });
    start.interactable = false;
    kit::AddLockMark(start, { -250, 0 });
    intro.continueButton = start.GetRef<Button>();
    intro.quitButton = quit.GetRef<Button>();
    // Why Start is locked, while it is.
    Label& waiting = kit::AddLabel(card, { .name = "waitingText", .text = "Waiting for the glass...", .key = "game_waiting_for_glass", .at = { 0, -455 }, .size = { 860, 70 }, .fontSize = 42, .colour = Theme::TextMuted });
    intro.waitingText = waiting.Object().GetRef();
    // The welcome panel covers the quit button: its own way back.
    kit::AddButton(card, { .name = "BackButton", .text = "Back", .key = "game_back_button", .at = { 0, -590 }, .size = { 480, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .onClick = { Call("LeaveGame", LeaveGame) } });
    gm.welcomeScreen = welcome.GetRef();
}

/// Quit panel.
void AddQuitPanel(GameObject& hud, GameManager& gm)
{
    GameObject& card = AddCover(hud, "quitScreen", 760);
    kit::AddLabel(card, { .name = "Title", .text = "End this game?", .key = "game_quit_title", .at = { 0, 245 }, .size = { 860, 150 }, .fontSize = 64, .weight = Weight::Bold });
    kit::AddLabel(card, { .name = "Text", .text = "The glass will stop the game too.", .key = "game_quit_text", .at = { 0, 95 }, .size = { 860, 110 }, .fontSize = 48, .colour = Theme::TextMuted });
    kit::AddButton(card, { .name = "EndGame", .text = "End game", .key = "game_end_game_button", .at = { 0, -90 }, .size = { 700, kit::kTouchTarget }, .shape = ButtonShape::Pill, .colour = Theme::Danger, .onClick = { Call("EndGame", gm, &GameManager::EndGame) } });
    kit::AddButton(card, { .name = "CancelQuit", .text = "Keep playing", .key = "game_keep_playing_button", .at = { 0, -270 }, .size = { 700, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .onClick = { Call("CancelQuit", gm, &GameManager::CancelQuit) } });
    gm.quitScreen = CoverOf(card).GetRef();
}

/// Continue panel of the clock; the panel.
GameObject& AddContinuePanel(GameObject& hud, GameTimer& timer)
{
    GameObject& card = AddCover(hud, "ContScreen", 820);
    GameObject& panel = CoverOf(card);
    kit::AddLabel(card, { .name = "Title", .text = "Time is up!", .key = "game_time_up_title", .at = { 0, 275 }, .size = { 860, 150 }, .fontSize = 64, .weight = Weight::Bold });
    kit::AddLabel(card, { .name = "Text", .text = "Play one more minute?", .key = "game_time_up_text", .at = { 0, 125 }, .size = { 860, 100 }, .fontSize = 52, .colour = Theme::TextMuted });
    kit::AddButton(card, { .name = "ContinueScript", .text = "One more minute", .key = "game_one_more_minute_button", .at = { 0, -70 }, .size = { 720, 150 }, .shape = ButtonShape::Pill, .onClick = { Call("ContinueScript", ContinueScreenHandler::ContinueScript), HideOnTap(panel) } });
    kit::AddButton(card, { .name = "EndGameScript", .text = "End game", .key = "game_end_game_button", .at = { 0, -260 }, .size = { 720, 150 }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .colour = Theme::Danger, .onClick = { Call("EndGameScript", ContinueScreenHandler::EndGameScript), HideOnTap(panel) } });
    panel.AddComponent<ContinueScreenHandler>();
    timer.ContScreen = panel.GetRef();
    return panel;
}

/// Summary; its title comes with the game's figures: a game without answers is not called great.
void AddSummary(GameObject& hud, GameManager& gm)
{
    GameObject& card = AddCover(hud, "gameSummaryScreen", 1320);
    const auto figure = [&card](const char* name, const char* text, float y, float fontSize) {
        kit::AddLabel(card, { .name = name, .text = text, .at = { 0, y }, .size = { 860, 100 }, .fontSize = fontSize });
    };
    kit::AddLabel(card, { .name = ObjectNames::SummaryTitle, .text = "Great game!", .at = { 0, 540 }, .size = { 860, 170 }, .fontSize = 72, .weight = Weight::Bold, .fit = kit::TextFit::Shrink });
    // Why the game ended, in the controller's words.
    kit::AddLabel(card, { .name = ObjectNames::EndReason, .text = "", .at = { 0, 408 }, .size = { 860, 80 }, .fontSize = 44, .colour = Theme::TextMuted, .fit = kit::TextFit::Shrink });
    figure(ObjectNames::TotalTime, "Total Time: 0:00", 295, 60);
    figure(ObjectNames::TotalGems, "Total Gems: 0", 185, 60);
    AddCounter(card, ObjectNames::CorrectCounter, "game/check_correct.svg", { -170, 65 });
    AddCounter(card, ObjectNames::IncorrectCounter, "game/check_incorrect.svg", { 170, 65 });
    kit::AddLabel(card, { .name = ObjectNames::Accuracy, .text = "Accuracy: 0%", .at = { 0, -70 }, .size = { 860, 110 }, .fontSize = 64, .colour = Theme::Primary, .weight = Weight::Bold });
    kit::AddButton(card, { .name = "ReInitializeGame", .text = "Play again", .key = "game_play_again_button", .at = { 0, -300 }, .size = { 720, 150 }, .shape = ButtonShape::Pill, .onClick = { Call("ReInitializeGame", gm, &GameManager::ReInitializeGame) } });
    kit::AddButton(card, { .name = "LeaveGame", .text = "Done", .key = "game_done_button", .at = { 0, -480 }, .size = { 720, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .onClick = { Call("LeaveGame", LeaveGame) } });
    gm.gameSummaryScreen = CoverOf(card).GetRef();
}

/// The link-lost panel's words: what happened, that the app reconnects by itself, and that the
/// glass is back.
void AddLinkLostTexts(GameObject& card, GameManager& gm)
{
    Label& lostText = kit::AddLabel(card, { .name = "connectionLostText", .text = "Oops Connection Lost!", .key = "game_link_lost_title", .at = { 0, 250 }, .size = { 900, 120 }, .fontSize = 60, .weight = Weight::Bold, .fit = kit::TextFit::Shrink });
    gm.connectionLostText = lostText.GetRef<Label>();
    Label& lostHint = kit::AddLabel(card, { .name = "Text", .text = "Is the glass on and close by?", .key = "game_link_lost_hint", .at = { 0, 140 }, .size = { 860, 116 }, .fontSize = 48, .colour = Theme::TextMuted });
    gm.linkLostHint = lostHint.Object().GetRef();
    Label& backHint = kit::AddLabel(card, { .name = "BackText", .text = "The glass is back. Tap Continue to play on.", .key = "game_link_back_hint", .at = { 0, 130 }, .size = { 860, 130 }, .fontSize = 48, .colour = Theme::TextMuted });
    backHint.Object().SetActive(false);
    gm.linkBackHint = backHint.Object().GetRef();

    // While the link listens for the glass again: a turning sign and what the app is doing.
    GameObject& reconnecting = kit::Place(card, { "reconnectingObject", { 0, 20 }, { 860, 110 } });
    GameObject& spinner = AddPicture(reconnecting, "Spinner", "pairing/busy", { -370, 0 }, { 90, 90 }).Object();
    spinner.AddComponent<Spin>();
    kit::AddLabel(reconnecting, { .name = "Text", .text = "Reconnecting to the glass\u2026", .key = "game_link_reconnecting", .at = { 80, 0 }, .size = { 720, 110 }, .fontSize = 46, .align = kit::TextAlign::Left, .weight = Weight::Bold, .fit = kit::TextFit::Shrink });
    gm.reconnectingObject = reconnecting.GetRef();
}

/// Link-lost panel: the glass went away and the app reconnects by itself; the adult can make
/// the phone visible again (the one main action, where the link allows it) or end the game.
/// Once the glass is back it says so, with a success mark and Continue. The panel.
GameObject& AddLinkLostPanel(GameObject& hud, GameManager& gm)
{
    GameObject& card = AddCover(hud, "bluetoothLostObject", 1240);
    GameObject& icon = AddPicture(card, "Icon", "game/link_lost.svg", { 0, 450 }, { 200, 200 }).Object();
    auto& iconChooser = icon.AddComponent<platform::ImageChooser>();
    iconChooser.images = { "game/link_lost.svg", "game/link_ok.svg" };
    gm.linkStateIcon = iconChooser.GetRef<platform::ImageChooser>();
    AddLinkLostTexts(card, gm);
    // The pairing wait, for a screen without the reconnecting line; hidden while it shows.
    Button& pair = kit::AddButton(card, { .name = "pairingButtonObject", .text = "Tap to Pair", .key = "game_link_tap_to_pair", .at = { 0, -130 }, .size = { 720, 150 }, .shape = ButtonShape::Pill, .onClick = { Call("ClickToPair", gm, &GameManager::ClickToPair) } });
    // Locked while it waits (its caption then says so): the padlock tells it without the greys,
    // on its shoulder, clear of a caption the larger text widens.
    kit::AddLockMark(pair, { 338, 46 }, 52, kit::LockPlace::Shoulder);
    pair.Object().SetActive(false);
    gm.pairingButtonObject = pair.Object().GetRef();
    // In its place once the glass is back.
    Button& reconnect = kit::AddButton(card, { .name = "reconnectButton", .text = "Continue", .key = "game_reconnect_button", .at = { 0, -130 }, .size = { 720, 150 }, .shape = ButtonShape::Pill, .colour = kSuccess, .onClick = { Call("ContinueAfterReconnect", gm, &GameManager::ContinueAfterReconnect) } });
    reconnect.Object().SetActive(false);
    gm.reconnectButton = reconnect.Object().GetRef();
    Button& visible = kit::AddButton(card, { .name = "ClickToConnect", .text = "Make phone visible", .key = "game_make_visible_button", .at = { 0, -130 }, .size = { 720, 150 }, .shape = ButtonShape::Pill, .fontSize = 44, // two lines of it fit
                                             .onClick = { Call("ClickToConnect", gm, &GameManager::ClickToConnect) } });
    // What it does, in plain words, under it (shown and hidden with it).
    kit::AddLabel(visible.Object(), { .name = "Hint", .text = "Still not back? This restarts Bluetooth on the phone so the glass can find it again.", .key = "game_make_visible_hint", .at = { 0, -140 }, .size = { 860, 110 }, .fontSize = 36, .colour = Theme::TextMuted, .fit = kit::TextFit::Shrink });
    gm.makeVisibleButton = visible.Object().GetRef();
    kit::AddButton(card, { .name = "EndGameAfterLinkLost", .text = "End game", .key = "game_end_game_button", .at = { 0, -480 }, .size = { 720, kit::kTouchTarget }, .style = ButtonStyle::Outlined, .shape = ButtonShape::Pill, .colour = Theme::Danger, .onClick = { Call("EndGameAfterLinkLost", gm, &GameManager::EndGameAfterLinkLost) } });
    gm.bluetoothLostObject = CoverOf(card).GetRef();
    return CoverOf(card);
}

/// The back key goes back one step: out of the welcome panel or a finished game, out of a
/// panel, or to the quit panel during a round.
void GoBackOneStep(GameManager& gm, const platform::ObjectRef& cont, const platform::ObjectRef& lost)
{
    auto shown = [](const platform::ObjectRef& object) { return object && object->ActiveInHierarchy(); };
    if (shown(gm.welcomeScreen) || shown(gm.gameSummaryScreen))
        LeaveGame();
    else if (shown(gm.quitScreen))
        gm.CancelQuit();
    else if (shown(gm.gemScreen))
        gm.CloseGemScreen();
    else if (shown(cont) || shown(lost))
        return; // these panels ask for an answer
    else if (auto* button = gm.quitButton ? gm.quitButton->GetComponent<Button>() : nullptr)
        button->Click();
}

} // namespace

void BuildKelvoGame()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& root = engine.CreateObject("GameManager");
    auto& gm = root.AddComponent<GameManager>();
    AddGameHistory(root);
    // The shipped screen reacts to the glass only; simulated events are for development.
    gm.debug = false;
    gm.ParentAppDebugMessage = GameManager::Message::OTHER;
    // The face indicator in the controller's hues, strong enough to see on a white card.
    gm.faceDetectedColor.a = 0.9f;
    gm.emotionOnColor.a = 0.9f;
    // The award message names the child who plays, when the adult picked one.
    if (PersistentVariables::mode == "multi" && PersistentVariables::current_user)
        gm.childName = Ellipsized(PersistentVariables::current_user->displayName, 24);

    GameObject& hud = engine.CreateObject("HUD");
    kit::FillCanvas(hud); // follows the canvas when the window changes shape
    hud.AddComponent<kit::TextFlow>();
    gm.HUD = hud.GetRef();

    // 0: the page, never hidden.
    kit::AddPanel(hud, { .name = "Backdrop", .size = kit::kCanvas, .colour = Theme::Background, .anchor = Anchor::Fill });
    GameTimer* timer = nullptr;
    Button& quit = AddTopBar(hud, gm, timer);
    AddMakeFacePanel(hud, gm);
    AddIncorrectPanel(hud, gm);
    AddRingLegend(hud, gm);
    AddPrompt(hud, gm);
    AddGemPanel(hud, gm);
    AddBottomBar(hud, gm);
    AddGemAwardNote(hud, gm);
    kit::Place(hud, { ObjectNames::HorizontalLayout, {}, {} });
    AddWelcomePanel(hud, gm, quit);
    AddQuitPanel(hud, gm);
    GameObject& cont = AddContinuePanel(hud, *timer);
    AddSummary(hud, gm);
    GameObject& lost = AddLinkLostPanel(hud, gm);
    Label& exitText = kit::AddLabel(hud, { .name = "exitTextForIos", .text = "Press the Home button to leave the game.", .key = "game_exit_ios_text", .at = { 0, -700 }, .size = { 900, 80 }, .fontSize = 40, .colour = Theme::TextMuted, .anchor = Anchor::Bottom });
    gm.exitTextForIos = exitText.Object().GetRef();

    kit::BindBack(root, Call("Back", gm, [cont = cont.GetRef(), lost = lost.GetRef()](GameManager& g) { GoBackOneStep(g, cont, lost); }));
}

} // namespace velquin
