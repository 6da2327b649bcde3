#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/GlobalVariables.h"
#include "game/GameManager.h"
#include "game/PromptManager.h"
#include "game/PromptTestSupport.h"
#include "game/ShowPromptScreen.h"
#include "platform/engine/Accessibility.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/PromptPanel.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::Button;
using platform::GameObject;

constexpr const char* kScreen = "PromptPanelTestScreen";
const platform::Vec3 kStartScale { 0.9f, 1.1f, 1.0f };

// The prompt panel between the round buttons, as on the game screen.
void BuildTestScreen()
{
    platform::Engine& engine = platform::Engine::Get();
    GameObject& hud = engine.CreateObject("HUD");
    GameObject& prompt = hud.CreateChild("Prompt Screen");
    prompt.GetLayout().size = { 1000, 420 };
    prompt.GetLayout().scale = kStartScale;
    BuildPromptPanel(prompt);
    hud.CreateChild("nextRoundButtonObject").AddComponent<Button>();
    hud.CreateChild("gemsButtonObject").AddComponent<Button>();
}

std::vector<std::string> LegacyList(const std::string& name)
{
    return nlohmann::json::parse(ShowPromptScreen::newjson)[name].get<std::vector<std::string>>();
}

std::string Quoted(const std::string& entry)
{
    return "Ask this: <i>\"" + entry + "\"</i>";
}

class PromptPanelTest : public ::testing::Test {
protected:
    PromptPanelTest()
    {
        offline = prompttest::GoOffline();
        if (!platform::Engine::HasScreen(kScreen))
            platform::Engine::RegisterScreen(kScreen, BuildTestScreen);
        t.LoadScreen(kScreen);
        savedCooldown = GameManager::SHOULD_COOLDOWN_NEXT_ROUND;
    }
    ~PromptPanelTest() override { GameManager::SHOULD_COOLDOWN_NEXT_ROUND = savedCooldown; }

    void DropTheManager()
    {
        ASSERT_TRUE(PromptManager::instance);
        t.engine().Destroy(PromptManager::instance->Object());
        t.Frame(0);
        ASSERT_FALSE(PromptManager::instance);
    }
    std::string Label() { return ShowPromptScreen::promptText->text; }
    Button& NextRound() { return *t.Get("nextRoundButtonObject").GetComponent<Button>(); }
    Button& Gems() { return *t.Get("gemsButtonObject").GetComponent<Button>(); }
    platform::Vec3 Scale() { return t.Get("Prompt Screen").GetLayout().scale; }

    testing::TestEngine t;
    std::shared_ptr<prompttest::PromptOfflineHttp> offline;
    bool savedCooldown { true };
};

// The builder gives the panel its label and component, finds the round buttons, reads the
// older list, and brings a prompt manager along when none lives.
TEST_F(PromptPanelTest, TheBuilderWiresThePanel)
{
    ASSERT_TRUE(ShowPromptScreen::promptText);
    EXPECT_EQ(ShowPromptScreen::promptText->Object().Name(), "promptText");
    EXPECT_EQ(ShowPromptScreen::staticPrompt.Get(), &t.Get("Prompt Screen"));
    EXPECT_EQ(ShowPromptScreen::staticNextRound.Get(), &NextRound());
    EXPECT_EQ(ShowPromptScreen::staticGemsButton.Get(), &Gems());
    EXPECT_FALSE(ShowPromptScreen::newjson.empty());
    ASSERT_TRUE(PromptManager::instance);
    EXPECT_TRUE(PromptManager::instance->Object().IsPersistent());

    // A second game screen keeps the same manager.
    PromptManager* manager = PromptManager::instance.Get();
    t.LoadScreen(kScreen);
    EXPECT_EQ(PromptManager::instance.Get(), manager);
}

// With a grammar the label shows the generated prompt and the prompt-event report goes out;
// once the grammar has nothing left (its only template was the last one), the older list takes
// over, traced, and no report is sent for it.
TEST_F(PromptPanelTest, TheGrammarComesFirstAndTheOlderListCatchesItsFailure)
{
    ShowPromptScreen::m_bLocalTraceFlag = true;
    nlohmann::ordered_json grammar = prompttest::BaseGrammar();
    grammar["SPEAKING_PREFACE"] = "Say: ";
    grammar["prompts"] = { prompttest::Template("Only this", "CORRECT", { "SURPRISE" }) };
    ASSERT_TRUE(PromptManager::instance->LoadJsonData(grammar.dump()));
    GlobalVariables::childWasCorrect = true;
    GlobalVariables::correctEmotion = "surprised";
    GlobalVariables::roundNumber = 3;

    const std::size_t requestsBefore = offline->requests.size();
    ShowPromptScreen::ShowPrompts();
    EXPECT_EQ(Label(), "Say: <i>Yes! Only this</i>");
    EXPECT_EQ(offline->requests.size(), requestsBefore + 1) << "the prompt-event report was not sent";

    ShowPromptScreen::ShowPrompts();
    const auto list = LegacyList("correctSurprisePrompts");
    EXPECT_NE(std::find_if(list.begin(), list.end(), [&](const std::string& e) { return Label() == Quoted(e); }),
              list.end())
        << Label();
    EXPECT_TRUE(t.log().Contains("\nError generating prompt using encoded grammar. Falling back to legacy method: "
                                 "No prompt template fits"));
    EXPECT_EQ(offline->requests.size(), requestsBefore + 1);
}

// Without a live manager the older list is used at once, with no error trace; the list is
// chosen by answer and word, and an incorrect answer leaves the shared index alone.
TEST_F(PromptPanelTest, WithoutAManagerTheOlderListIsUsedByAnswerAndWord)
{
    ShowPromptScreen::m_bLocalTraceFlag = true;
    DropTheManager();
    struct Case {
        bool correct;
        const char* word;
        const char* list;
    };
    const Case cases[] = {
        { true, "happy", "correctHappyPrompts" },
        { true, "angry", "correctAngryPrompts" },
        { true, "sad", "correctSadPrompts" },
        { true, "surprised", "correctSurprisePrompts" },
        { true, "fear", "correctHappyPrompts" },
        { false, "happy", "incorrectHappyPrompts" },
        { false, "angry", "incorrectAngryPrompts" },
        { false, "sad", "incorrectSadPrompts" },
        { false, "surprised", "incorrectSurprisePrompts" },
        { false, "contempt", "correctHappyPrompts" },
        { false, "", "correctHappyPrompts" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " for " + c.word);
        GlobalVariables::childWasCorrect = c.correct;
        GlobalVariables::correctEmotion = c.word;
        GlobalVariables::lastPromptIndex = 2;
        ShowPromptScreen::ShowPrompts();
        const auto list = LegacyList(c.list);
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const std::string& e) { return Label() == Quoted(e); });
        ASSERT_NE(found, list.end()) << Label();
        if (c.correct)
            EXPECT_EQ(GlobalVariables::lastPromptIndex, found - list.begin());
        else
            EXPECT_EQ(GlobalVariables::lastPromptIndex, 2);
    }
    EXPECT_FALSE(t.log().Contains("Error generating prompt"));
}

// After a correct answer the older list never gives the index of the previous choice, even
// when that came from another emotion's list.
TEST_F(PromptPanelTest, ACorrectAnswerNeverRepeatsTheLastLegacyIndex)
{
    DropTheManager();
    GlobalVariables::childWasCorrect = true;
    const char* words[] = { "happy", "sad", "angry", "surprised" };
    std::vector<int> counts(6, 0);
    for (int round = 0; round < 400; ++round) {
        const int previous = GlobalVariables::lastPromptIndex;
        GlobalVariables::correctEmotion = words[round % 4 == 3 ? 0 : (round * 7) % 4];
        ShowPromptScreen::ShowPrompts();
        ASSERT_NE(GlobalVariables::lastPromptIndex, previous) << "round " << round;
        ++counts.at(static_cast<std::size_t>(GlobalVariables::lastPromptIndex));
    }
    for (int count : counts)
        EXPECT_GT(count, 20); // every other entry keeps coming up
}

// Lists too short for the rule, and lists that are missing or broken: the choice ends at once
// and the label is never empty.
TEST_F(PromptPanelTest, ShortMissingOrBrokenListsStillFillTheLabel)
{
    DropTheManager();
    ShowPromptScreen::newjson = R"({"correctHappyPrompts": ["Only one"], "correctSadPrompts": [],
                                    "incorrectSadPrompts": null, "correctAngryPrompts": [7]})";
    GlobalVariables::childWasCorrect = true;
    GlobalVariables::correctEmotion = "happy";
    for (int i = 0; i < 3; ++i) {
        ShowPromptScreen::ShowPrompts();
        EXPECT_EQ(Label(), Quoted("Only one"));
        EXPECT_EQ(GlobalVariables::lastPromptIndex, 0);
    }

    struct Case {
        const char* json;
        bool correct;
        const char* word;
    };
    const Case cases[] = {
        { nullptr, true, "sad" },        // an empty list
        { nullptr, false, "sad" },       // a null list
        { nullptr, false, "surprised" }, // no such list
        { nullptr, true, "angry" },      // entries that are not text
        { "", true, "happy" },           // no packed file
        { "{ not json", false, "happy" },
    };
    for (const Case& c : cases) {
        if (c.json)
            ShowPromptScreen::newjson = c.json;
        GlobalVariables::childWasCorrect = c.correct;
        GlobalVariables::correctEmotion = c.word;
        ShowPromptScreen::ShowPrompts();
        EXPECT_TRUE(Label().starts_with("Ask this: <i>\"")) << c.word << ": " << Label();
        EXPECT_GT(Label().size(), std::string("Ask this: <i>\"\"</i>").size()) << c.word;
    }
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: The older prompt list"));
}

// The prompt is the app's own text: its "<i>" marks italics, from the grammar and from the older
// list, and a reader is told the sentence without them.
TEST_F(PromptPanelTest, ThePromptsMarksAreItalicsAndNotRead)
{
    nlohmann::ordered_json grammar = prompttest::BaseGrammar();
    grammar["SPEAKING_PREFACE"] = "Say: ";
    grammar["prompts"] = { prompttest::Template("Only this", "CORRECT", { "SURPRISE" }) };
    ASSERT_TRUE(PromptManager::instance->LoadJsonData(grammar.dump()));
    GlobalVariables::childWasCorrect = true;
    GlobalVariables::correctEmotion = "surprised";
    struct Case {
        const char* source;
        bool grammar;
        std::string read;
    };
    const Case cases[] = {
        { "grammar", true, "Say: Yes! Only this" },
        { "older list", false, "Ask this: \"Only one\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        if (!c.grammar) {
            DropTheManager();
            ShowPromptScreen::newjson = R"({"correctSurprisePrompts": ["Only one"]})";
        }
        ShowPromptScreen::ShowPrompts();
        t.Frame(0);
        EXPECT_EQ(ShowPromptScreen::promptText->marks, platform::TextMarks::Italics);
        std::string read;
        for (const platform::AccessibleNode& node : platform::DescribeShown(t.engine()))
            if (node.path.ends_with("/promptText"))
                read = node.name;
        EXPECT_EQ(read, c.read);
    }
}

// The round controller hides the panel's children between rounds; the next prompt shows them.
TEST_F(PromptPanelTest, APromptShowsThePanelAgain)
{
    GameObject& panel = t.Get("Prompt Screen");
    for (const auto& child : panel.Children())
        child->SetActive(false);
    panel.SetActive(false);
    GlobalVariables::correctEmotion = "sad";
    ShowPromptScreen::ShowPrompts();
    EXPECT_TRUE(ShowPromptScreen::promptText->Object().ActiveInHierarchy());
    EXPECT_FALSE(Label().empty());
}

// The pulse locks both round buttons for about 4.8 s, grows the panel by 0.15 and back three
// times, and ends exactly at the scale it began from, even when a new prompt cuts it short.
// With the cool-down on, only the gems button is unlocked; the countdown unlocks the other.
TEST_F(PromptPanelTest, ThePulseRestoresTheScaleAndUnlocksOnlyWhatItShould)
{
    DropTheManager();
    for (bool cooldown : { true, false }) {
        SCOPED_TRACE(cooldown ? "cool-down on" : "cool-down off");
        GameManager::SHOULD_COOLDOWN_NEXT_ROUND = cooldown;
        for (int round = 0; round < 3; ++round) {
            NextRound().interactable = true;
            Gems().interactable = true;
            ShowPromptScreen::ShowPrompts();
            EXPECT_FALSE(NextRound().interactable);
            EXPECT_FALSE(Gems().interactable);

            float highest = 0;
            float lowest = 10;
            const double start = t.engine().Time();
            while (t.engine().Time() - start < 4.75) {
                t.Frame();
                highest = std::max(highest, Scale().x);
                lowest = std::min(lowest, Scale().x);
                ASSERT_FALSE(NextRound().interactable);
                ASSERT_FALSE(Gems().interactable);
            }
            EXPECT_NEAR(highest, kStartScale.x + 0.15f, 0.011f);
            EXPECT_EQ(lowest, kStartScale.x);
            t.Run(0.125);
            EXPECT_TRUE(Gems().interactable);
            EXPECT_EQ(NextRound().interactable, !cooldown);
            EXPECT_EQ(Scale(), kStartScale);
        }

        // A prompt in the middle of a pulse starts a new one from the same scale.
        ShowPromptScreen::ShowPrompts();
        t.Run(1.9);
        EXPECT_NE(Scale(), kStartScale);
        ShowPromptScreen::ShowPrompts();
        EXPECT_EQ(Scale(), kStartScale);
        t.Run(5.0);
        EXPECT_EQ(Scale(), kStartScale);
        EXPECT_TRUE(Gems().interactable);
    }
}

// With reduced motion the panel stays at its scale the whole time; the buttons still unlock when
// the pulse would have ended, so the round keeps its pace.
TEST_F(PromptPanelTest, WithReducedMotionThePanelStandsStillAndTheButtonsUnlockOnTime)
{
    DropTheManager();
    GameManager::SHOULD_COOLDOWN_NEXT_ROUND = false;
    t.app().accessibility.reduceMotion = true;
    ShowPromptScreen::ShowPrompts();
    const double start = t.engine().Time();
    while (t.engine().Time() - start < 4.75) {
        t.Frame();
        ASSERT_EQ(Scale(), kStartScale);
        ASSERT_FALSE(Gems().interactable);
    }
    t.Run(0.125);
    EXPECT_TRUE(Gems().interactable);
    EXPECT_TRUE(NextRound().interactable);
}

} // namespace
} // namespace velquin
