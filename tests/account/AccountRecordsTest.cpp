/*
 * Checks how the account records are written to JSON and read back, without a server or an engine.
 * A full user and a list go through a round trip, then tables of short inputs fix which ones the
 * readers accept, and the sign-in answer is also checked for what its error text gives away.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/AuthenticationResponseModel.h"
#include "account/User.h"
#include "account/UserList.h"

namespace velquin {
namespace {

// The values are given by position, so they must follow the field order of User. No two text
// fields hold the same value, so a swapped pair would show up in the comparison.
User FullUser()
{
    return User { 7, "Ada", "Lovelace", "Ada L.", "ada", "ada@example.org", "img://ada", "parent", "supervisor", "org-1", "school-2", "2024-01-02", { 11, 12 }, { "admin", "parent" } };
}

// Every field, in field order, goes out and comes back whole.
TEST(AccountRecordsTest, UserRoundTripsEveryFieldInFieldOrder)
{
    const User user = FullUser();
    const std::string json = user.ToJson();
    EXPECT_EQ(json, R"({"id":7,"firstName":"Ada","lastName":"Lovelace","displayName":"Ada L.","username":"ada",)"
                    R"("email":"ada@example.org","profileImageURL":"img://ada","accountType":"parent",)"
                    R"("userClass":"supervisor","organizationId":"org-1","schoolId":"school-2",)"
                    R"("createdAt":"2024-01-02","children":[11,12],"roles":["admin","parent"]})");
    // FromJson returns an optional, and an empty one compares unequal to a user, so a failed read
    // fails the test here without being dereferenced.
    EXPECT_EQ(User::FromJson(json), user);
    // The second user sets only an id and a display name, which covers fields left at their
    // defaults.
    const UserList list { { user, User { .id = 3, .displayName = "Bob" } } };
    EXPECT_EQ(UserList::FromJson(list.ToJson()), list);
}

TEST(AccountRecordsTest, ReadingIsLenientOnMissingAndNullButNotOnTheWrongKind)
{
    struct Case {
        const char* json;
        bool readable;
    };
    for (const Case c : { Case { R"({"id":5})", true }, Case { R"({"id":5,"displayName":null,"roles":null})", true },
                          Case { R"({"id":"5"})", false }, Case { R"({"displayName":3})", false },
                          Case { R"([1,2])", false }, Case { "not json", false } }) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(User::FromJson(c.json).has_value(), c.readable);
    }
    // One unreadable record rejects the whole list: {"id":1} is fine by itself, but {"id":"x"}
    // after it makes the result empty. A missing "users" is accepted, an object in its place is
    // not.
    for (const Case c : { Case { R"({"users":[]})", true }, Case { R"({})", true },
                          Case { R"({"users":[{"id":1},{"id":"x"}]})", false }, Case { R"({"users":{}})", false },
                          Case { "", false } }) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(UserList::FromJson(c.json).has_value(), c.readable);
    }
}

TEST(AccountRecordsTest, ASignInAnswerNeedsATokenAndNeverQuotesIt)
{
    const auto ok = AuthenticationResponseModel::FromJson(R"({"user":{"id":9,"displayName":"Pat"},"token":"t0k"})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->token, "t0k");
    EXPECT_EQ(ok->user.id, 9);
    // The last three inputs carry the secret in an array, in cut-off JSON and in HTML, where a
    // parse message could easily echo its input.
    for (const char* bad : { R"({"user":{"id":9}})", R"({"token":""})", R"({"token":12})", R"(["secret-t0k"])",
                             R"({"token":"secret-t0k",)", "<html>secret-t0k</html>" }) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(AuthenticationResponseModel::FromJson(bad, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("secret-t0k"), std::string::npos) << error;
    }
}

} // namespace
} // namespace velquin
