/*
 * Checks how the stored sign-in picks the first screen and how the child picker behaves once it is
 * open. The routing tests fill a memory store, load the sign-in screen and read where one frame
 * has led; the picker tests put a user list and its count in place, load "MultiUser" and then
 * search, scroll or tap. The store has to be made current before the screen loads, since routing
 * and picker both read from it. Results land in the static state of PersistentVariables, AddUsers
 * and LoginRequest.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "account/AccountFixture.h"
#include "account/AddUsers.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "platform/engine/Widgets.h"
#include "platform/store/Preferences.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::UserJson;

// Builds the list in the stored form, with a comma before each user but the first: two users A and
// B give {"users":[A,B]}, none gives {"users":[]}.
std::string ListJson(const std::vector<std::pair<int, std::string>>& users)
{
    std::string json = R"({"users":[)";
    for (std::size_t i = 0; i < users.size(); ++i)
        json += (i ? "," : "") + UserJson(users[i].first, users[i].second);
    return json + "]}";
}

class RoutingAndPickerTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the engine already exists and the store is
    // filled when it is made current. Tests may still add keys until they load a screen.
    RoutingAndPickerTest() { platform::Preferences::SetCurrent(prefs); }
    testing::TestEngine t;
    std::shared_ptr<platform::MemoryPreferences> prefs { std::make_shared<platform::MemoryPreferences>() };
};

/// A store whose protected area had trouble with its key, told once.
class TroubledPreferences : public platform::MemoryPreferences {
public:
    explicit TroubledPreferences(platform::ProtectedAreaTrouble trouble) : m_trouble(trouble) { }
    platform::ProtectedAreaTrouble TakeProtectedAreaTrouble() override
    {
        // Hands out the trouble and leaves None behind in one step, so a second call has nothing
        // to tell.
        return std::exchange(m_trouble, platform::ProtectedAreaTrouble::None);
    }

private:
    platform::ProtectedAreaTrouble m_trouble;
};

// A replaced or missing key is told to the adult once, in the message dialog, which leads to the
// sign-in form; the next start routes as usual.
TEST(RoutingAndPickerTableTest, TroubleWithTheKeyIsToldOnceBeforeTheSignInForm)
{
    struct Case {
        platform::ProtectedAreaTrouble trouble;
        const char* text;
    };
    // Each text is just a part of the message, enough to tell the two troubles apart.
    for (const Case& c : { Case { platform::ProtectedAreaTrouble::Replaced, "a new one was made. Please sign in again." },
                           Case { platform::ProtectedAreaTrouble::Unavailable, "does not work here." } }) {
        SCOPED_TRACE(c.text);
        testing::TestEngine fresh;
        auto store = std::make_shared<TroubledPreferences>(c.trouble);
        platform::Preferences::SetCurrent(store);
        fresh.LoadScreen("V2-Login");
        fresh.Frame();
        EXPECT_EQ(fresh.engine().ActiveScreen(), Utils::ErrorDialogScene);
        EXPECT_NE(ErrorMessage::message().find(c.text), std::string::npos) << ErrorMessage::message();
        EXPECT_EQ(ErrorMessage::goTo, ErrorMessage::Scene::LOGIN);
        EXPECT_FALSE(LoginRequest::IsSomeoneLoggedIn);
        EXPECT_TRUE(fresh.log().Contains("The key of the protected preferences") ||
                    fresh.log().Contains("The protected preferences have no key"));
        // The store began with a trouble, so None here means the start has already taken it. That
        // is what keeps the message from coming back.
        EXPECT_EQ(store->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::None);
    }
}

TEST(RoutingAndPickerTableTest, TheStoredSignInDecidesTheFirstScreen)
{
    struct Case {
        const char* name;
        const char* token; ///< nullptr: none stored
        int numUsers;      ///< -1: none stored
        std::string userAsJSON;
        std::string multiUserList;
        const char* screen;
        const char* mode;
        bool signedIn;
    };
    const std::string three = ListJson({ { 1, "Anna" }, { 2, "Bob" }, { 3, "Dan" } });
    // A token holding the word "null" counts as no token, and a missing count is treated like 0
    // children. The damaged rows differ: the adult's text breaks off in the middle, while
    // "[1,2,3]" is valid JSON but an array instead of an object with "users". Both must end at the
    // sign-in form, signed out, with the reason in the log.
    for (const Case& c : {
             Case { "nothing stored", nullptr, -1, "", "", "V2-Login", "", false },
             Case { "token \"null\"", "null", 0, UserJson(5, "Pat"), "", "V2-Login", "", false },
             Case { "no children", "tok", 0, UserJson(5, "Pat"), "", "V2-CorvaneIntro", "user", true },
             Case { "no count stored", "tok", -1, UserJson(5, "Pat"), "", "V2-CorvaneIntro", "user", true },
             Case { "three children", "tok", 3, "", three, "MultiUser", "multi", true },
             Case { "damaged adult", "tok", 0, "{\"id\":", "", "V2-Login", "", false },
             Case { "damaged list", "tok", 3, "", "[1,2,3]", "V2-Login", "", false },
         }) {
        SCOPED_TRACE(c.name);
        testing::TestEngine fresh;
        auto store = std::make_shared<platform::MemoryPreferences>();
        platform::Preferences::SetCurrent(store);
        // Absent values are not written at all, so a row tests a missing key and not an empty one.
        if (c.token)
            store->SetProtectedString("token", c.token);
        if (c.numUsers >= 0)
            store->SetInt("numUsers", c.numUsers);
        if (!c.userAsJSON.empty())
            store->SetString("userAsJSON", c.userAsJSON);
        if (!c.multiUserList.empty())
            store->SetString("multiUserList", c.multiUserList);
        fresh.LoadScreen("V2-Login");
        fresh.Frame();
        EXPECT_EQ(fresh.engine().ActiveScreen(), c.screen);
        EXPECT_EQ(PersistentVariables::mode, c.mode);
        EXPECT_EQ(LoginRequest::IsSomeoneLoggedIn, c.signedIn);
        // The token is looked at only for signed-in rows, all of which have one; the rows with
        // nullptr take the empty string.
        EXPECT_EQ(PersistentVariables::token, c.signedIn ? c.token : "");
        if (std::string(c.screen) == "MultiUser") {
            // Must stop the test on a wrong size, because the next line reads the third entry.
            ASSERT_EQ(AddUsers::userList.users.size(), 3u);
            EXPECT_EQ(AddUsers::userList.users[2].displayName, "Dan");
        }
        if (std::string(c.mode) == "user") {
            ASSERT_TRUE(PersistentVariables::current_user);
            EXPECT_EQ(PersistentVariables::current_user->id, 5);
        }
        // True when the name starts with "damaged": rfind from position 0 can match only there.
        if (std::string(c.name).rfind("damaged", 0) == 0) {
            EXPECT_TRUE(fresh.log().Contains("the stored sign-in is ignored"));
        }
    }
}

// The routing runs once: coming back to the start screen shows the form.
TEST_F(RoutingAndPickerTest, ComingBackToTheStartScreenShowsTheForm)
{
    prefs->SetProtectedString("token", "tok");
    prefs->SetInt("numUsers", 0);
    prefs->SetString("userAsJSON", UserJson(5, "Pat"));
    t.LoadScreen("V2-Login");
    t.Frame();
    ASSERT_EQ(t.engine().ActiveScreen(), "V2-CorvaneIntro");
    // Same engine and same stored sign-in as the first load, which was routed on. Only the routing
    // having run already can explain why the form stays.
    t.LoadScreen("V2-Login");
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), "V2-Login");
    EXPECT_NE(t.Find("loginButton"), nullptr);
}

class RoutingAndPickerPickerTest : public RoutingAndPickerTest {
protected:
    // Puts in place what the picker needs, then runs one frame so that tests see it settled. The
    // list and the stored count are separate inputs and both have to be set before loading. The
    // parse result is dereferenced unchecked, so the users must give a valid list.
    void Open(const std::vector<std::pair<int, std::string>>& users)
    {
        AddUsers::userList = *UserList::FromJson(ListJson(users));
        prefs->SetInt("numUsers", static_cast<int>(users.size()));
        t.LoadScreen("MultiUser");
        t.Frame();
    }
    // Returns the buttons in list order, hidden ones included, so an index here matches the index
    // in the user list. The container owns them; the pointers are good only while it keeps these
    // children.
    std::vector<platform::GameObject*> Buttons()
    {
        std::vector<platform::GameObject*> buttons;
        for (const auto& child : t.Get("container").Children())
            buttons.push_back(child.get());
        return buttons;
    }
    void Search(const std::string& text)
    {
        t.Get("search").GetComponent<platform::TextInput>()->SetText(text);
        // The filter takes effect in the frame after the text changes.
        t.Frame();
    }
};

TEST_F(RoutingAndPickerPickerTest, FiveUsersGetTheThreeDesignsInTurnAndTheListIsStored)
{
    Open({ { 1, "Anna" }, { 2, "Bob" }, { 3, "Dan" }, { 4, "Eve" }, { 5, "Finn" } });
    const auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 5u);
    const platform::Color blue = platform::Color::Rgb(37, 99, 175), green = platform::Color::Rgb(27, 122, 75),
                          purple = platform::Color::Rgb(111, 66, 160);
    // The design follows the index modulo 3: Eve at index 3 is blue again and Finn at index 4 is
    // green.
    const platform::Color expected[] = { blue, green, purple, blue, green };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->GetComponent<platform::Panel>()->background, expected[i]) << i;
        EXPECT_TRUE(buttons[i]->ActiveSelf());
        EXPECT_GE(buttons[i]->GetLayout().size.y, 130);
    }
    EXPECT_EQ(buttons[3]->Name(), "Eve");
    EXPECT_EQ(t.Text("container/Eve"), "Eve");
    EXPECT_EQ(PersistentVariables::mode, "multi");
    // Compares parsed lists rather than text, so the order of keys or the spacing in the stored
    // form does not matter.
    EXPECT_EQ(UserList::FromJson(prefs->GetString("multiUserList", "")), AddUsers::userList);
}

TEST_F(RoutingAndPickerPickerTest, SearchShowsTheMatchingNamesInAnyCase)
{
    Open({ { 1, "Anna" }, { 2, "Bob" }, { 3, "Dan" } });
    struct Case {
        const char* search;
        std::vector<bool> shown;
    };
    // A match may sit anywhere in the name: "AN" finds Anna at the start and Dan at the end. An
    // empty search shows everyone again.
    for (const Case& c : { Case { "AN", { true, false, true } }, Case { "bo", { false, true, false } },
                           Case { "zz", { false, false, false } }, Case { "", { true, true, true } } }) {
        Search(c.search);
        const auto buttons = Buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->ActiveSelf(), c.shown[i]) << c.search << " " << buttons[i]->Name();
    }
}

TEST_F(RoutingAndPickerPickerTest, SearchFoldsCaseAsUnicodeDoesAndSaysWhenNobodyMatches)
{
    Open({ { 1, "Émile" }, { 2, "ÅSA" }, { 3, "Straße" }, { 4, "Bob" } });
    struct Case {
        const char* search;
        std::vector<bool> shown;
    };
    // Lower-casing letter by letter would not do: "STRASSE" finds "Straße" only if the sharp s
    // folds to two letters, and "e" followed by a combining accent finds "Émile" only if both
    // spellings are brought to one form.
    for (const Case& c : { Case { "é", { true, false, false, false } }, Case { "ÉMI", { true, false, false, false } },
                           Case { "åsa", { false, true, false, false } },
                           Case { "STRASSE", { false, false, true, false } },
                           Case { "e\xCC\x81", { true, false, false, false } }, // "e" and a combining accent
                           Case { "BOB", { false, false, false, true } } }) {
        SCOPED_TRACE(c.search);
        Search(c.search);
        const auto buttons = Buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->ActiveSelf(), c.shown[i]) << buttons[i]->Name();
        EXPECT_FALSE(t.Get("NoMatch").ActiveSelf());
    }
    Search("Zoë");
    EXPECT_TRUE(t.Get("NoMatch").ActiveSelf());
    // The message repeats the search as typed, not in its folded form.
    EXPECT_EQ(t.Text("NoMatch"), "No child matches \"Zoë\".");
    Search("");
    EXPECT_FALSE(t.Get("NoMatch").ActiveSelf());
    // Four fit: no scroll bar; a name wider than its button is cut there, not after so many letters.
    EXPECT_FALSE(t.Get("ListScrollBar").ActiveSelf());
    EXPECT_TRUE(t.Get("container/Bob/Text").GetComponent<platform::Label>()->ellipsis);
    EXPECT_EQ(t.Text("container/Bob"), "Bob");
}

TEST_F(RoutingAndPickerPickerTest, AListLongerThanItsAreaShowsAScrollBarThatFollowsIt)
{
    std::vector<std::pair<int, std::string>> users;
    // Names of 31 characters, such as thirty times "i" and then "1", long enough to tempt a cut by
    // letter count. The digit at the end would be the first thing lost.
    for (int i = 1; i <= 8; ++i)
        users.emplace_back(i, std::string(30, 'i') + std::to_string(i));
    Open(users);
    ASSERT_TRUE(t.Get("ListScrollBar").ActiveSelf());
    // A reference, not a copy, so the checks after scrolling read the thumb's new place.
    const auto& thumb = t.Get("ListScrollBar/Thumb").GetLayout();
    const float bar = t.Get("ListScrollBar").GetLayout().size.y;
    EXPECT_LT(thumb.size.y, bar);
    // Positions are measured from the bar's middle with y upwards. With a bar of 400 and a thumb
    // of 100, the thumb sits at 150 at the top and at -150 at the end.
    EXPECT_FLOAT_EQ(thumb.position.y + thumb.size.y / 2, bar / 2);          // at the top
    // Far beyond any real end, so the offset has to be limited for the thumb to stop exactly at
    // the bar's lower edge.
    t.Get("container").GetComponent<platform::ScrollList>()->offset = 1e6f; // scrolled to the end
    t.Frame();
    EXPECT_FLOAT_EQ(thumb.position.y - thumb.size.y / 2, -bar / 2);
    EXPECT_EQ(t.Text("container/" + users[0].second), users[0].second); // the whole name, cut only when drawn
}

TEST_F(RoutingAndPickerPickerTest, SelectingAChildMakesItThePlayerAndOpensTheChooser)
{
    // Two children share a name, so only the id can show which button was tapped: index 1 must
    // give 22, not 21.
    Open({ { 21, "Sam" }, { 22, "Sam" }, { 23, "Ida" } });
    ASSERT_EQ(Buttons().size(), 3u);
    t.engine().QueueClick(*Buttons()[1]);
    // This frame handles the tap and sets the player; the chooser is checked after one more, when
    // the screen change has gone through.
    t.Frame();
    ASSERT_TRUE(PersistentVariables::current_user);
    EXPECT_EQ(PersistentVariables::current_user->id, 22);
    EXPECT_EQ(Utils::CurrentUserId, 22);
    EXPECT_EQ(PersistentVariables::prev_scene, "MultiUser");
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), "V2-CorvaneIntro");
    EXPECT_EQ(t.Text("PlayerText"), "Playing: Sam");
}

// The list is there in the picker's first drawn frame, and takes a tap from it.
TEST_F(RoutingAndPickerPickerTest, AChildTakesATapInTheFirstFrameThePickerIsDrawn)
{
    // Does not use Open, which would run a frame first. Here the tap comes straight after loading,
    // so the buttons have to be built by then.
    AddUsers::userList = *UserList::FromJson(ListJson({ { 31, "Lea" }, { 32, "Max" } }));
    prefs->SetInt("numUsers", 2);
    t.LoadScreen("MultiUser");
    ASSERT_NE(t.Find("container/Max"), nullptr);
    ASSERT_TRUE(t.Click("container/Max"));
    ASSERT_TRUE(PersistentVariables::current_user);
    EXPECT_EQ(PersistentVariables::current_user->id, 32);
}

TEST_F(RoutingAndPickerPickerTest, ACountOfZeroIsWarnedAboutAndBuildsNoButtons)
{
    // The list has one user but no count is stored, and the count decides: the picker builds no
    // button even though a name is available.
    AddUsers::userList = *UserList::FromJson(ListJson({ { 1, "Anna" } }));
    t.LoadScreen("MultiUser");
    t.Frame();
    EXPECT_TRUE(t.log().Contains("Only 1 user in the Add Users script. Ignoring."));
    EXPECT_TRUE(Buttons().empty());
}

TEST_F(RoutingAndPickerPickerTest, ManyChildrenScrollUnderAFinger)
{
    std::vector<std::pair<int, std::string>> users;
    for (int i = 1; i <= 9; ++i)
        users.emplace_back(i, "Child " + std::to_string(i));
    Open(users);
    // Counts the active buttons; each true adds 1.
    auto shown = [&] {
        int n = 0;
        for (auto* b : Buttons())
            n += b->ActiveSelf();
        return n;
    };
    EXPECT_LT(shown(), 9);
    // Buttons outside the visible area are switched off, so being active tells whether a row is in
    // view.
    EXPECT_FALSE(Buttons()[8]->ActiveSelf());
    const platform::Vec2 centre = t.Get("container").WorldRect().centre;
    // The offsets are measured from the starting point, not from the previous touch, so the finger
    // travels 900 upwards in all. Each phase gets its own frame so that the list sees the drag as
    // separate steps. Moving up brings the later children into view and pushes the first one out.
    for (const auto& [phase, dy] : { std::pair { platform::TouchPhase::Began, 0.0f }, { platform::TouchPhase::Moved, 400.0f }, { platform::TouchPhase::Moved, 900.0f }, { platform::TouchPhase::Ended, 900.0f } }) {
        t.engine().QueueTouch({ 0, { centre.x, centre.y + dy }, phase });
        t.Frame();
    }
    EXPECT_TRUE(Buttons()[8]->ActiveSelf());
    EXPECT_FALSE(Buttons()[0]->ActiveSelf());
}

} // namespace
} // namespace velquin
