/*
 * Checks the byte format that carries Bluetooth values over a stream: a kind byte, four hex digits
 * of UUID, a two-byte length and the value. Encode builds one frame or refuses. Feed takes the
 * stream in pieces of whatever size, holds back an unfinished frame until the rest arrives, and
 * hands each complete one to a callback. Bad frames of known length are skipped, but an unknown
 * kind byte stops the parser until Reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/link/BleFraming.h"

namespace velquin {
namespace {

using platform::BleFraming;

// For input that must encode. The check is not fatal, so after a refusal the caller goes on with
// an empty string.
std::string Framed(char kind, const std::string& uuid, const std::string& value)
{
    std::string out;
    EXPECT_TRUE(BleFraming::Encode(kind, uuid, value, out));
    return out;
}

TEST(BleFramingTest, EncodesKindUuidBigEndianLengthAndValue)
{
    const std::string value(300, 'x');
    const std::string frame = Framed('V', "2221", value);
    ASSERT_EQ(frame.size(), 7u + 300u);
    EXPECT_EQ(frame.substr(0, 5), "V2221");
    // The header is 1 + 4 + 2 = 7 bytes, so the length sits at 5 and 6, high byte first: 1 * 256 +
    // 44 = 300.
    EXPECT_EQ(static_cast<unsigned char>(frame[5]), 1u); // 300 = 0x012C
    EXPECT_EQ(static_cast<unsigned char>(frame[6]), 0x2Cu);
    EXPECT_EQ(frame.substr(7), value);
}

TEST(BleFramingTest, RefusesWhatCannotTravel)
{
    struct Case {
        char kind;
        std::string uuid;
        std::size_t size;
        bool ok;
    };
    // 512 bytes is the largest value allowed and zero is fine. The refusals are one byte too many,
    // an unknown kind, a UUID of three digits and one with a letter outside hex; digits of either
    // case pass.
    const std::vector<Case> cases = {
        { 'W', "2222", 512, true },
        { 'W', "2222", 513, false },
        { 'X', "2222", 1, false },
        { 'V', "222", 1, false },
        { 'V', "22g2", 1, false },
        { 'V', "aB09", 0, true },
    };
    for (const auto& c : cases) {
        // A refusal must leave the caller's string as it was.
        std::string out = "keep";
        EXPECT_EQ(BleFraming::Encode(c.kind, c.uuid, std::string(c.size, 'a'), out), c.ok)
            << c.kind << " " << c.uuid << " " << c.size;
        if (!c.ok) {
            EXPECT_EQ(out, "keep");
        }
    }
}

TEST(BleFramingTest, ValuesComeOutUnchangedWhateverTheSplit)
{
    // The values include a line break, no bytes at all, and a zero byte, which needs the explicit
    // length 3 because a plain literal would end there.
    std::string stream = Framed('W', "2222", "KvConnected") + Framed('W', "2222", "cor:3\n") +
                         Framed('W', "2221", "") + Framed('W', "2222", std::string("\0\xff\r", 3));
    // The stream is 18 + 13 + 7 + 10 = 48 bytes. Pieces of 1 cut through every header, and a piece
    // of 48 delivers all four frames at once.
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        BleFraming framing;
        std::vector<BleFraming::Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            ASSERT_TRUE(framing.Feed(std::string_view(stream).substr(at, piece),
                                     [&](BleFraming::Frame f) { frames.push_back(std::move(f)); }));
        ASSERT_EQ(frames.size(), 4u) << "piece " << piece;
        EXPECT_EQ(frames[0].value, "KvConnected");
        EXPECT_EQ(frames[1].value, "cor:3\n");
        EXPECT_EQ(frames[2].uuid, "2221");
        EXPECT_EQ(frames[2].value, "");
        EXPECT_EQ(frames[3].value, std::string("\0\xff\r", 3));
        EXPECT_EQ(framing.PendingBytes(), 0u);
    }
}

TEST(BleFramingTest, SkipsOversizedAndBadUuidFramesButKeepsTheStream)
{
    // Built by hand because Encode refuses this size: 0x0201 is 2 * 256 + 1 = 513.
    std::string oversized = "W2222";
    oversized += static_cast<char>(0x02);
    oversized += static_cast<char>(0x01); // 513
    oversized += std::string(513, 'z');
    const std::string stream = oversized + "W2?22" + std::string("\0\x02", 2) + "ab" + Framed('W', "2222", "ok");
    BleFraming framing;
    std::vector<std::string> values;
    std::vector<std::string> skipped;
    // Feed still returns true: both bad frames state their length, so the parser can step over
    // them and find "ok" behind them.
    EXPECT_TRUE(framing.Feed(
        stream, [&](BleFraming::Frame f) { values.push_back(f.value); },
        [&](const std::string& why) { skipped.push_back(why); }));
    EXPECT_EQ(values, std::vector<std::string> { "ok" });
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find("513"), std::string::npos);
}

TEST(BleFramingTest, AnUnknownKindByteLosesTheFraming)
{
    BleFraming framing;
    std::vector<std::string> values;
    const std::string stream = Framed('W', "2222", "first") + "GET / HTTP/1.1\r\n" + Framed('W', "2222", "later");
    // The G of "GET" stands where a kind byte belongs. With no length to skip by, the valid frame
    // behind it is lost too.
    EXPECT_FALSE(framing.Feed(stream, [&](BleFraming::Frame f) { values.push_back(f.value); }));
    EXPECT_EQ(values, std::vector<std::string> { "first" });
    // The failure lasts: even a well-formed frame is refused until Reset.
    EXPECT_FALSE(framing.Feed(Framed('W', "2222", "after"), [&](BleFraming::Frame f) { values.push_back(f.value); }));
    framing.Reset();
    EXPECT_TRUE(framing.Feed(Framed('W', "2222", "fresh"), [&](BleFraming::Frame f) { values.push_back(f.value); }));
    EXPECT_EQ(values.back(), "fresh");
}

} // namespace
} // namespace velquin
