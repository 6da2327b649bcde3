/*
 * Checks the parts from which a report's address is put together: the route for a report type, the
 * values filled into its placeholders, and the server root in front. The root has to end in a
 * slash because the routes begin without one. Log lines matter in the route lookup, where an
 * unknown type has to leave a warning and a known one nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/Shared.h"
#include "reporting/Properties.h"
#include "reporting/ReportUtils.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::TestEngine;

TEST(ReportUtilsTest, RouteLookupByNameOrNumber)
{
    TestEngine t;
    struct Case {
        const char* type;
        const char* path; // nullptr: no route
        const char* method;
    };
    // A type may be given by name or by number, so "PromptEvent" and "6" lead to the same route.
    // The whole text has to match: "promptevent" fails on case, "6x" on the trailing letter, and
    // "99" has no entry.
    const Case cases[] = {
        { "PromptEvent", "api/gameplay/emotiongame/prompts", "POST" },
        { "6", "api/gameplay/emotiongame/prompts", "POST" },
        { "Error", "api/errorreport", "POST" },
        { "Feedback", "api/mobile/contact", "POST" },
        { "GemAwardEvent", "api/gameplay/emotiongame/gems", "POST" },
        { "SetSessionUser", "api/app_session/{sessionId}/userId/{userId}?auth_token={auth_token}", "PUT" },
        { "SetDeviceUser", "api/device/{deviceId}/currentUser/{userId}?auth_token={auth_token}", "PUT" },
        { "Unassigned", nullptr, nullptr },
        { "0", nullptr, nullptr },
        { "promptevent", nullptr, nullptr },
        { "99", nullptr, nullptr },
        { "", nullptr, nullptr },
        { "6x", nullptr, nullptr },
    };
    for (const auto& c : cases) {
        t.log().Clear();
        const auto* route = ReportUtils::APIRequestPropertiesForType(c.type);
        if (c.path) {
            ASSERT_NE(route, nullptr) << c.type;
            EXPECT_EQ(route->Path, c.path);
            EXPECT_EQ(route->Method, c.method);
            EXPECT_TRUE(t.log().Lines().empty());
        } else {
            EXPECT_EQ(route, nullptr) << c.type;
            EXPECT_TRUE(t.log().Contains(std::string("\nDEVELOPER WARNING: ReportUtils.APIRequestPropertiesForType() "
                                                     "was passed an unknown ReportType = ") +
                                         c.type));
        }
    }
    // The map is an ordered list of pairs, so its first entry can be checked as well as its size.
    EXPECT_EQ(ReportUtils::APIRequestPropertiesMap().size(), 9u);
    EXPECT_EQ(ReportUtils::APIRequestPropertiesMap().front().first, ReportType::Question);
}

TEST(ReportUtilsTest, PopulatePathParamsEncodesSegments)
{
    TestEngine t;
    const std::string route = "api/app_session/{sessionId}/userId/{userId}?auth_token={auth_token}";
    // Without a property set the route comes back unchanged, placeholders included.
    EXPECT_EQ(ReportUtils::PopulatePathParams(route, nullptr), route);

    Properties set;
    set.AddProperty("sessionId", std::string("A1"));
    set.AddProperty("userId", 42);
    set.AddProperty("unused", std::string("x"));
    // The number 42 is filled in as text, the property without a placeholder is ignored, and
    // {auth_token}, for which the set has no value, stays as written.
    EXPECT_EQ(ReportUtils::PopulatePathParams(route, &set), "api/app_session/A1/userId/42?auth_token={auth_token}");

    Properties odd;
    // Covers the characters that would break a path segment. The two bytes C3 A9 are one UTF-8
    // letter and are encoded byte by byte, the braces are encoded so that the value is not taken
    // for a placeholder, and -._~ stay as they are.
    odd.AddProperty("id", std::string("a/b c?\xC3\xA9{id}-._~"));
    EXPECT_EQ(ReportUtils::PopulatePathParams("x/{id}/y/{id}", &odd),
              "x/a%2Fb%20c%3F%C3%A9%7Bid%7D-._~/y/a%2Fb%20c%3F%C3%A9%7Bid%7D-._~");
}

TEST(ReportUtilsTest, ServerRootFollowsBuildAndOverride)
{
    TestEngine t;
    ::unsetenv("VELQUIN_SERVER_ROOT");
    // With both flags off the production root is used; turning on either the debug build or the
    // editor gives the development root.
    t.app().editor = false;
    t.app().debugBuild = false;
    const std::string production = Shared::GetCorvaneServerRoot();
    EXPECT_EQ(production.rfind("https://", 0), 0u);
    t.app().debugBuild = true;
    const std::string development = Shared::GetCorvaneServerRoot();
    EXPECT_EQ(development.rfind("http://", 0), 0u);
    t.app().debugBuild = false;
    t.app().editor = true;
    EXPECT_EQ(Shared::GetCorvaneServerRoot(), development);
    EXPECT_EQ(production.back(), '/');
    EXPECT_EQ(development.back(), '/');
    EXPECT_EQ(development, "http://127.0.0.1:47880/") << "the local corvane-dev service";

    ::setenv("VELQUIN_SERVER_ROOT", "http://127.0.0.1:9", 1);
    // The variable was set without a final slash, and one is added so that a route can follow
    // directly.
    EXPECT_EQ(Shared::GetCorvaneServerRoot(), "http://127.0.0.1:9/");
    // A root set in code wins over the environment variable, which is still set at this point.
    Shared::SetCorvaneServerRoot("http://127.0.0.1:8/");
    EXPECT_EQ(Shared::GetCorvaneServerRoot(), "http://127.0.0.1:8/");
    ::unsetenv("VELQUIN_SERVER_ROOT");
}

} // namespace
} // namespace velquin
