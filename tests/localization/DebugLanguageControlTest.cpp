/*
 * Drives the localization store through a real loopback HTTP server and a simulated screen to
 * check language switching in the editor. The arrows of the debug strip set a wished language; on
 * the next frame the store compares it with the active one, loads the packed texts and requests
 * that language's remote file. The server's list of requests shows whether a reload took place.
 * Outside the editor there is no strip and the wish has no effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "foundation/Settings.h"
#include "localization/DebugLanguageControl.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/net/CurlHttp.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::SystemLanguage;
using testing::FramesUntil;

// Registered under its name during static initialization, before any test loads it. The canvas of
// 1080 by 1920 puts the edges at 540 and 960 from the centre, which the geometry checks rely on.
const velquin::testing::TestScreen s_screen("L10nSwitchScreen", [] {
    auto& root = platform::Engine::Get().CreateObject("Canvas");
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(); // a full-screen background, as the screens have
});

// Engine, server and store for one test. The optional callback sets up replies before the store
// exists, so they are in place for its first request.
struct EditorRig {
    explicit EditorRig(bool editor, const std::function<void(testing::LoopbackHttpServer&)>& serve = {})
    {
        // The address holds the port of this rig's own server, so it must be set before the store
        // starts loading.
        Settings::SetRemoteResourceBase(server.Url("/r/"));
        if (serve)
            serve(server);
        // Editor mode and system language are set before the store is created, as they decide its
        // first language and whether the strip appears.
        t.app().editor = editor;
        t.app().systemLanguage = "English";
        t.LoadScreen("L10nSwitchScreen");
        store = t.engine().CreateObject("LocalizationManager").AddComponent<LocalizationManager>().GetRef<LocalizationManager>();
    }
    testing::TestEngine t;
    testing::LoopbackHttpServer server;
    platform::Ref<LocalizationManager> store;
};

TEST(DebugLanguageControlTest, InTheEditorTheDeveloperSwitchesTheLanguageFromTheStrip)
{
    EditorRig rig(true);
    auto& t = rig.t;
    ASSERT_TRUE(FramesUntil([&] { return rig.store->GetIsReady(); }));
    t.Frame();
    ASSERT_NE(t.Find("DebugLanguagePanel"), nullptr);
    EXPECT_EQ(t.Text("DebugLanguagePanel/debugLanguageText"), "English");

    // The packed languages come first, in list order: Chinese, English, French, German, Spanish.
    ASSERT_TRUE(t.Click("DebugLanguagePanel/NextDebugLanguage")) << "the strip must lie above the screen";
    // The click changes only the wish; the active language follows in the next frame.
    EXPECT_EQ(rig.store->debugLanguage, SystemLanguage::French);
    t.Frame();
    EXPECT_EQ(LocalizationManager::GetActiveLanguage(), SystemLanguage::French);
    EXPECT_EQ(rig.store->debugLanguage, SystemLanguage::French);
    // The packed text is there right after the switch, without waiting for the server.
    EXPECT_EQ(rig.store->GetLocalizedValue("skip_round_text"), "PASSER LA MANCHE");
    EXPECT_TRUE(rig.store->GetIsReady()); // a reload does not reset readiness
    EXPECT_TRUE(t.log().Contains("\nApplication language changed to: French")) << t.log().Joined();
    // The first request was for English at the start and the second is for French.
    EXPECT_TRUE(FramesUntil([&] { return rig.server.RequestCount() == 2; }));
    EXPECT_EQ(rig.server.Requests().back().path, "/r/localizedText_French.json");
    EXPECT_EQ(t.Text("DebugLanguagePanel/debugLanguageText"), "French");

    // Two steps back from French: past English to Chinese, the first in the list.
    ASSERT_TRUE(t.Click("DebugLanguagePanel/PreviousDebugLanguage"));
    ASSERT_TRUE(t.Click("DebugLanguagePanel/PreviousDebugLanguage"));
    t.Frame();
    EXPECT_EQ(LocalizationManager::GetActiveLanguage(), SystemLanguage::Chinese);
    EXPECT_EQ(rig.store->GetLocalizedValue("next_round_text"), "下一轮");

    // A language variant standardizes to the active one: no reload.
    // The English load is on the wire before the Chinese one replaces it: wait for the Chinese one.
    ASSERT_TRUE(FramesUntil([&] {
        const auto sent = rig.server.Requests();
        return std::any_of(sent.begin(), sent.end(),
                           [](const auto& request) { return request.path == "/r/localizedText_Chinese.json"; });
    }));
    // Taken only after the Chinese request has arrived, so any later increase would mean another
    // reload.
    const auto requests = rig.server.RequestCount();
    rig.store->debugLanguage = SystemLanguage::ChineseTraditional;
    t.Frame();
    EXPECT_EQ(rig.store->debugLanguage, SystemLanguage::Chinese);
    // Time enough for an unwanted request to reach the server.
    t.Run(0.25);
    EXPECT_EQ(rig.server.RequestCount(), requests);

    // A language without packed texts empties the dictionary until its download.
    rig.store->debugLanguage = SystemLanguage::Thai;
    t.Frame();
    EXPECT_TRUE(rig.store->localizedText.empty());
    EXPECT_EQ(LocalizationManager::GetActiveLanguage(), SystemLanguage::Thai);

    // The strip comes back on the next screen, the store and its control survive.
    t.LoadScreen("L10nSwitchScreen");
    t.Frame();
    // The reference is still valid, so loading the screen did not destroy the store.
    EXPECT_TRUE(rig.store);
    EXPECT_NE(t.Find("DebugLanguagePanel"), nullptr);
}

TEST(DebugLanguageControlTest, TheStripGrowsWithTheTextSizeInTheCanvasCorner)
{
    for (const float scale : { 1.0f, 1.5f, 2.0f }) {
        SCOPED_TRACE(scale);
        // A new rig for each scale, so every pass starts in English and the click at the end leads
        // to French.
        EditorRig rig(true);
        auto& t = rig.t;
        t.app().accessibility.fontScale = scale;
        ASSERT_TRUE(FramesUntil([&] { return rig.store->GetIsReady(); }));
        t.Frame();
        const platform::Rect strip = t.Get("DebugLanguagePanel").WorldRect();
        // The height follows the scale: 64, 96 and 128 units.
        EXPECT_FLOAT_EQ(strip.size.y, 64 * scale);
        // The left edge stays at -520 and the bottom at -957 for every scale, so the strip grows
        // upwards and to the right.
        EXPECT_FLOAT_EQ(strip.centre.x - strip.size.x / 2, -540 + 20); // its left edge and bottom stay
        EXPECT_FLOAT_EQ(strip.centre.y - strip.size.y / 2, -960 + 3);
        // The right edge may reach 520 at most, which caps the width at 1040 however large the
        // text is.
        EXPECT_LE(strip.centre.x + strip.size.x / 2, 540 - 20);
        const auto* name = t.Get("DebugLanguagePanel/debugLanguageText").GetComponent<platform::Label>();
        EXPECT_FLOAT_EQ(name->fontSize, 30 * scale);
        EXPECT_TRUE(name->bestFit); // a long name is drawn smaller, not past the arrows
        for (const char* arrow : { "PreviousDebugLanguage", "NextDebugLanguage" }) {
            const platform::Rect r = t.Get(std::string("DebugLanguagePanel/") + arrow).WorldRect();
            EXPECT_FLOAT_EQ(r.size.x, 64 * scale) << arrow;
            // Each enlarged arrow must stay inside the strip.
            EXPECT_GE(r.centre.x - r.size.x / 2, strip.centre.x - strip.size.x / 2) << arrow;
            EXPECT_LE(r.centre.x + r.size.x / 2, strip.centre.x + strip.size.x / 2) << arrow;
        }
        // A real click shows that the arrow still works at this size.
        ASSERT_TRUE(t.Click("DebugLanguagePanel/NextDebugLanguage"));
        EXPECT_EQ(rig.store->debugLanguage, SystemLanguage::French);
    }
}

TEST(DebugLanguageControlTest, OutsideTheEditorTheLanguageIsFixedAndNoStripIsShown)
{
    EditorRig rig(false);
    auto& t = rig.t;
    // One frame gives the strip the chance to appear if it were going to.
    t.Frame();
    EXPECT_EQ(t.engine().FindAny("DebugLanguagePanel"), nullptr);
    EXPECT_EQ(t.engine().FindAny("DebugLanguageControl"), nullptr);
    // Set directly, since there is no strip to click; the wish is ignored and English stays
    // active.
    rig.store->debugLanguage = SystemLanguage::German;
    t.Run(0.25);
    EXPECT_EQ(LocalizationManager::GetActiveLanguage(), SystemLanguage::English);
    EXPECT_EQ(rig.store->GetLocalizedValue("skip_round_text"), "SKIP ROUND");
}

// A download for the language left behind must not land in the new one.
TEST(DebugLanguageControlTest, SwitchDropsTheDownloadOfTheLanguageLeft)
{
    EditorRig rig(true, [](testing::LoopbackHttpServer& server) {
        testing::Reply english(200, R"({"items":[{"key":"skip_round_text","value":"ENGLISH REMOTE"}]})");
        // The delay keeps the English download under way while the language changes, and its text
        // differs from the packed one so that it would be noticed.
        english.delaySeconds = 0.3;
        server.Serve("GET", "/r/localizedText_English.json", english);
        // An empty list leaves the packed German texts as they are.
        server.Serve("GET", "/r/localizedText_German.json", { 200, R"({"items":[]})" });
    });
    auto& t = rig.t;
    // Waits until the English request has reached the server, or there would be no download to
    // leave behind.
    ASSERT_TRUE(FramesUntil([&] { return rig.server.RequestCount() == 1; }));
    rig.store->debugLanguage = SystemLanguage::German;
    t.Frame();
    ASSERT_TRUE(FramesUntil([&] { return platform::CurlHttp::Instance().Pending() == 0; }));
    // Longer than the delay of 0.3 seconds, so a late English reply would have arrived by now.
    t.Run(0.5);
    EXPECT_EQ(LocalizationManager::GetActiveLanguage(), SystemLanguage::German);
    // The packed German text is still there; had the old download landed, this would read ENGLISH
    // REMOTE.
    EXPECT_EQ(rig.store->GetLocalizedValue("skip_round_text"), "RUNDE ÜBERSPRINGEN");
}

} // namespace
} // namespace velquin
