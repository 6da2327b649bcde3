// The rules both Bluetooth LE plugins apply alike, the BlueZ one included, whose tests need a
// mock bus: roles, values on creation and update, and the one write callback.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/link/BlePluginRules.h"
#include "support/TestEngine.h"

namespace velquin::platform {
namespace {

// Copies byte for byte with no terminator, so the count of bytes equals the text's size.
BlePlugin::Bytes BytesOf(const std::string& text) { return BlePlugin::Bytes(text.begin(), text.end()); }

// The arguments are central, then peripheral. An empty result means the roles can be served;
// otherwise the text is the reason for the refusal.
TEST(BlePluginRulesTest, OnlyThePeripheralRoleAloneIsServed)
{
    EXPECT_EQ(BlePluginRules::UnavailableRole(false, true), std::nullopt);
    EXPECT_EQ(BlePluginRules::UnavailableRole(true, true), "the central role is not available on this build");
    // Asking for the central role gives the same reason with or without the peripheral one, so
    // that check decides before the one for no role at all.
    EXPECT_EQ(BlePluginRules::UnavailableRole(true, false), "the central role is not available on this build");
    EXPECT_EQ(BlePluginRules::UnavailableRole(false, false), "no role asked for: only the peripheral role is available");
}

// Each row goes through both paths: the value given on creation, which is only cut to length, and
// an update, which can also be refused.
TEST(BlePluginRulesTest, AValueIsTheFirstLengthBytesAndAnUpdateOverTheLargestIsRefused)
{
    struct Case {
        const char* name;
        std::size_t size;
        int length;
        bool published;
        std::optional<std::size_t> updated; ///< the size an update sets; nothing when refused
        // Looked up in the log only for refused rows; accepted ones must log no developer warning,
        // hence null.
        const char* warning;
    };
    // The limit of 512 applies to what is left after the cut, not to the data handed in: 600 bytes
    // with length 512 pass, 513 with length 513 do not.
    const Case cases[] = {
        { "length within the data", 10, 4, true, 4, nullptr },
        { "length past the data", 3, 50, true, 3, nullptr },
        { "negative length", 5, -1, true, 0, nullptr },
        { "the largest value", 512, 512, true, 512, nullptr },
        { "over the largest, cut to it", 600, 512, true, 512, nullptr },
        { "over the largest", 513, 513, true, std::nullopt, "value of 513 bytes for 2221 refused" },
        { "not published", 4, 4, false, std::nullopt, "characteristic '2221', which is not published: ignored" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each row starts with its own log, so a warning from one row cannot
        // count for the next.
        velquin::testing::TestEngine t;
        std::string data;
        for (std::size_t i = 0; i < c.size; ++i)
            data += static_cast<char>('a' + i % 26);
        const auto bytes = BytesOf(data);
        // The length is raised to 0 before the cast, because -1 as an unsigned size would be huge
        // and keep all 5 bytes. So 10 bytes with length 4 keep 4, and 3 bytes with length 50 keep
        // 3.
        const std::size_t kept = std::min(c.size, static_cast<std::size_t>(std::max(c.length, 0)));
        // Checked for every row, the refused ones included: a 513-byte value is kept whole on
        // creation.
        EXPECT_EQ(BlePluginRules::InitialValue(bytes, c.length), data.substr(0, kept));
        const auto updated = BlePluginRules::UpdatedValue("2221", c.published, bytes, c.length);
        if (c.updated) {
            ASSERT_TRUE(updated);
            EXPECT_EQ(*updated, data.substr(0, *c.updated));
            EXPECT_FALSE(t.log().Contains("DEVELOPER WARNING"));
        } else {
            EXPECT_FALSE(updated);
            EXPECT_TRUE(t.log().Contains(c.warning)) << t.log().Joined();
        }
    }
}

TEST(BlePluginRulesTest, AWriteReachesTheCallbackEvenWhenItReplacesItself)
{
    velquin::testing::TestEngine t;
    BlePluginRules::DeliverWrite({}, "2222", BytesOf("x")); // no callback: nothing
    BlePlugin::WriteCallback onWrite;
    std::string heard;
    onWrite = [&](const std::string& uuid, const BlePlugin::Bytes& bytes) {
        // Assigning here destroys the stored function while it is being called. The next line
        // still uses the capture of heard, so DeliverWrite has to call a copy that outlives the
        // assignment.
        onWrite = nullptr; // as creating a characteristic from the callback does
        heard = uuid + ":" + std::string(bytes.begin(), bytes.end());
    };
    BlePluginRules::DeliverWrite(onWrite, "2222", BytesOf("KvConnected"));
    EXPECT_EQ(heard, "2222:KvConnected");
    EXPECT_FALSE(onWrite);
}

// Both helpers answer yes or no and log the reason for a no. The last argument of TakesUuid
// becomes the end of that warning, the consequence for the caller.
TEST(BlePluginRulesTest, OperationsWaitForInitializeAndUuidsAreFourHexDigits)
{
    velquin::testing::TestEngine t;
    EXPECT_TRUE(BlePluginRules::Ready(true, "PeripheralName"));
    EXPECT_FALSE(BlePluginRules::Ready(false, "PeripheralName"));
    EXPECT_TRUE(t.log().Contains("BLE: PeripheralName before the plugin was initialized: ignored"));
    // Upper and lower case digits may be mixed.
    EXPECT_TRUE(BlePluginRules::TakesUuid("a0B1", "service", "not published"));
    EXPECT_FALSE(BlePluginRules::TakesUuid("22221", "service", "not published"));
    EXPECT_TRUE(t.log().Contains("BLE: service UUID '22221' is not four hex digits: not published"));
}

} // namespace
} // namespace velquin::platform
