#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "foundation/GlobalVariables.h"
#include "game/MakeAFaceScreen.h"
#include "game/PromptManager.h"
#include "game/PromptTestSupport.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/store/Resources.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

const char* const kScreens[] = { "V2-CorvaneIntro", "KelvoGame" };
const char* const kLanguages[] = { "English", "Spanish", "French", "German", "Chinese" };

template <class T>
void Collect(platform::GameObject& object, std::vector<T*>& found)
{
    if (object.IsDestroyed())
        return;
    if (auto* component = object.GetComponent<T>())
        found.push_back(component);
    for (const auto& child : object.Children())
        Collect(*child, found);
}

/// Every live component of type T, on persistent and screen objects, shown or hidden.
template <class T>
std::vector<T*> Every()
{
    std::vector<T*> found;
    platform::Engine::Get().ForEachRoot([&](platform::GameObject& root) { Collect(root, found); });
    return found;
}

class SharedManagersTest : public ::testing::Test {
protected:
    SharedManagersTest() { offline = prompttest::GoOffline(); }

    testing::TestEngine t;
    std::shared_ptr<prompttest::PromptOfflineHttp> offline;
};

using SharedManagersFreshTest = ::testing::Test;

// Whichever screen comes first brings both managers, persistent; every later screen change
// keeps the same two and leaves exactly one store and one persistent prompt manager.
TEST_F(SharedManagersFreshTest, EveryScreenBringsTheManagersAndLaterScreensKeepTheFirst)
{
    for (const char* first : kScreens) {
        SCOPED_TRACE(first);
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        t.LoadScreen(first);
        ASSERT_TRUE(LocalizationManager::instance);
        ASSERT_TRUE(PromptManager::instance);
        EXPECT_TRUE(LocalizationManager::instance->Object().IsPersistent());
        EXPECT_TRUE(PromptManager::instance->Object().IsPersistent());
        EXPECT_FALSE(LocalizationManager::instance->localizedText.empty());
        LocalizationManager* store = LocalizationManager::instance.Get();
        PromptManager* prompts = PromptManager::instance.Get();

        for (const char* next : { "KelvoGame", "V2-CorvaneIntro", "V2-CorvaneIntro" }) {
            SCOPED_TRACE(next);
            t.LoadScreen(next);
            t.Frame(); // the later copy's object goes at the end of a frame
            EXPECT_EQ(LocalizationManager::instance.Get(), store);
            EXPECT_EQ(PromptManager::instance.Get(), prompts);
            EXPECT_EQ(Every<LocalizationManager>().size(), 1u);
            int persistentPrompts = 0;
            for (PromptManager* manager : Every<PromptManager>())
                persistentPrompts += manager->Object().IsPersistent() ? 1 : 0;
            EXPECT_EQ(persistentPrompts, 1);
        }
    }
}

// The labels look their texts up after the store has loaded, on the first screen too, and the
// prompt manager starts in the store's language.
TEST_F(SharedManagersFreshTest, TheFirstScreenShowsTheDeviceLanguage)
{
    struct Case {
        const char* screen;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        { "V2-CorvaneIntro", "Heading", "Elige una aplicación" },
        { "V2-CorvaneIntro", "Subheading", "¿Qué te gustaría hacer hoy con tu hijo?" },
        { "V2-CorvaneIntro", "HandleKelvo/Description", "Juego de emociones en gafas inteligentes" },
        { "V2-CorvaneIntro", "HandleTamsel/Description", "Mira un breve avance de Tamsel" },
        { "V2-CorvaneIntro", "SignedInAsText", "Sesión iniciada como " },
        { "V2-CorvaneIntro", "UserNameText", "Cuenta familiar" },
        { "KelvoGame", "Welcome Screen/Card/Title", "¡Vamos a jugar a Kelvo!" },
        { "KelvoGame", "continueButton", "Empezar" },
        { "KelvoGame", "quitButton", "Salir" },
    };
    for (const char* screen : kScreens) {
        SCOPED_TRACE(screen);
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        t.app().systemLanguage = "Spanish";
        t.LoadScreen(screen);
        for (const Case& c : cases) {
            if (std::string(c.screen) == screen) {
                EXPECT_EQ(t.Text(c.path), c.text) << c.path;
            }
        }
        // The prompt manager wakes after the store and takes its language.
        ASSERT_TRUE(PromptManager::instance);
        EXPECT_EQ(PromptManager::instance->usingLanguage, platform::SystemLanguage::Spanish);
        EXPECT_FALSE(t.log().Contains("WARNING")) << t.log().Joined();
    }
}

// Panels shown later read the store when they appear; the award hint gets its number.
TEST_F(SharedManagersTest, APanelShownLaterIsInTheDeviceLanguageToo)
{
    t.app().systemLanguage = "Spanish";
    t.LoadScreen("KelvoGame");
    t.Get("gemScreen").SetActive(true);
    EXPECT_EQ(t.Text("gemScreen/Title"), "Dar gemas");
    EXPECT_EQ(t.Text("gemScreen/Award"), "Toca una gema para dar 10 gemas");
    EXPECT_FALSE(t.log().Contains("WARNING")) << t.log().Joined();
}

// The word under a face follows the adult's language; an emotion without a key keeps its capitals.
TEST_F(SharedManagersTest, TheWordUnderAFaceIsInTheDeviceLanguage)
{
    t.app().systemLanguage = "Spanish";
    t.LoadScreen("KelvoGame");
    auto* faces = t.Get("Make Face Screen").GetComponent<MakeAFaceScreen>();
    ASSERT_NE(faces, nullptr);
    struct Case {
        const char* emotion;
        const char* word;
    };
    for (const Case& c : { Case { "surprised", "SORPRESA" }, Case { "disgust", "ASCO" } }) {
        GlobalVariables::correctEmotion = c.emotion;
        faces->generateEmoticon();
        EXPECT_EQ(t.Text("emoticonObject/Word"), c.word) << c.emotion;
    }
    platform::GameObject& picture = t.Get("emoticonObject");
    MakeAFaceScreen::ShowPicture(picture, "bored", "game/happy.svg");
    EXPECT_EQ(t.Text("emoticonObject/Word"), "BORED");
}

TEST_F(SharedManagersTest, AnAdultsOwnNameIsNotTranslated)
{
    t.app().systemLanguage = "German";
    User user;
    user.displayName = "Mara Quill";
    PersistentVariables::current_user = user;
    t.LoadScreen("V2-CorvaneIntro");
    EXPECT_EQ(t.Text("SignedInAsText"), "Angemeldet als ");
    EXPECT_EQ(t.Text("UserNameText"), "Mara Quill");
}

// Every key a label of these screens asks for is in every packed language, so no language falls
// back to English on its own; the French and Chinese texts keep their punctuation.
TEST_F(SharedManagersTest, EveryLabelKeyIsInEveryPackedLanguage)
{
    std::set<std::string> keys;
    for (const char* screen : kScreens) {
        t.LoadScreen(screen);
        for (LocalizedText* text : Every<LocalizedText>())
            keys.insert(text->key);
    }
    keys.insert("game_gems_award_text");
    EXPECT_GT(keys.size(), 30u);

    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        LocalizationManager parser;
        auto text = platform::Resources::LoadText(std::string("LocalizedText/localizedText_") + language);
        ASSERT_TRUE(text && parser.LoadJsonData(*text));
        for (const std::string& key : keys)
            EXPECT_TRUE(parser.localizedText.count(key)) << key;
        for (const auto& [key, value] : parser.localizedText) {
            if (std::string(language) == "French") {
                for (const char* wrong : { " ?", " !", " :", " ;" }) {
                    EXPECT_EQ(value.find(wrong), std::string::npos) << key << ": " << value;
                }
            }
            if (std::string(language) == "Chinese" && key.rfind("game_", 0) == 0) {
                for (const char* wrong : { "?", "!", ",", ":" }) {
                    EXPECT_EQ(value.find(wrong), std::string::npos) << key << ": " << value;
                }
            }
        }
    }
}

} // namespace
} // namespace velquin
