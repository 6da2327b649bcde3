/*
 * Checks the text and byte rules of the classic serial link without opening a socket. Incoming
 * chunks are cut into messages at each newline, outgoing text is checked and framed, and
 * characters are converted between the app's UTF-8 and the link's single bytes. The address and
 * peer strings of the settings are parsed here too. Each group works on plain values, so no test
 * depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/link/LineFraming.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SerialLineLink.h"
#include "platform/link/SocketSerialComponent.h"

namespace velquin {
namespace {

using platform::LineFraming;

// The chunks of a case are fed in order to one LineFraming. discarded lists the full length of
// each dropped message, and pending is the number of bytes still waiting for their newline at the
// end.
struct FramingCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::vector<std::size_t> discarded;
    std::size_t pending;
};

// Builds strings from codes so that a zero byte can stand anywhere; a string made from a plain
// literal would end there.
std::string Bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

TEST(SerialFramingTest, SplitsTheStreamIntoMessagesUnchanged)
{
    const std::string max(LineFraming::kMaxMessage, 'a');
    const std::string over(LineFraming::kMaxMessage + 1, 'b');
    const std::vector<FramingCase> cases = {
        { "two lines in one read", { "KvConnected\nFace detected\n" }, { "KvConnected", "Face detected" }, {}, 0 },
        { "a carriage return stays", { "ver:KV,2\r\n" }, { "ver:KV,2\r" }, {}, 0 },
        { "blanks are not trimmed", { "  HR:72 \n" }, { "  HR:72 " }, {}, 0 },
        { "an empty message", { "\n\n" }, { "", "" }, {}, 0 },
        { "split across reads", { "Targ", "et emotion ", "confirmed\ncor:", "3\n" }, { "Target emotion confirmed", "cor:3" }, {}, 0 },
        { "binary and high bytes", { Bytes({ 0, 1, 0xFF, 0x80, 'x', '\n' }) }, { Bytes({ 0, 1, 0xFF, 0x80, 'x' }) }, {}, 0 },
        { "exactly the limit", { max + "\n" }, { max }, {}, 0 },
        { "one over the limit is dropped, the next one arrives", { over + "\nFace lost\n" }, { "Face lost" }, { LineFraming::kMaxMessage + 1 }, 0 },
        { "an overlong message split across reads", { over.substr(0, 3000), over.substr(3000), "\nok\n" }, { "ok" }, { LineFraming::kMaxMessage + 1 }, 0 },
        { "an unfinished message waits", { "Face det" }, {}, {}, 8 },
    };
    for (const auto& c : cases) {
        // A new object per case keeps unfinished bytes from leaking into the next one, while
        // within a case they must survive from chunk to chunk: "Targ" and "et emotion " become one
        // message.
        LineFraming framing;
        std::vector<std::string> lines;
        std::vector<std::size_t> discarded;
        for (const auto& chunk : c.chunks)
            framing.Feed(
                chunk, [&](std::string line) { lines.push_back(std::move(line)); },
                [&](std::size_t n) { discarded.push_back(n); });
        EXPECT_EQ(lines, c.lines) << c.name;
        // An overlong message is reported once, with its whole length, even when it came in
        // several reads. Reception recovers at its newline, so the "ok" after it arrives.
        EXPECT_EQ(discarded, c.discarded) << c.name;
        EXPECT_EQ(framing.PendingBytes(), c.pending) << c.name;
    }
}

TEST(SerialFramingTest, OnlyWholeMessagesWithinTheLimitAreSendable)
{
    EXPECT_TRUE(LineFraming::IsSendable("emo:happy,sad"));
    EXPECT_TRUE(LineFraming::IsSendable(std::string(LineFraming::kMaxMessage, 'x')));
    EXPECT_FALSE(LineFraming::IsSendable(std::string(LineFraming::kMaxMessage + 1, 'x')));
    // A newline inside would reach the other side as two messages, so the text is refused. Frame
    // adds the one closing newline itself.
    EXPECT_FALSE(LineFraming::IsSendable("skp:\nqui:"));
    EXPECT_EQ(LineFraming::Frame("qui:"), "qui:\n");
}

TEST(SerialFramingTest, AppTextCrossesTheLinkOneBytePerCharacter)
{
    using C = platform::SerialLineLink;
    std::string bytes;
    // The two UTF-8 bytes C3 A9 are U+00E9, which fits into the single byte E9.
    ASSERT_TRUE(C::ToLinkBytes("caf\xC3\xA9", bytes)); // "café"
    EXPECT_EQ(bytes, "caf\xE9");
    EXPECT_EQ(C::FromLinkBytes(bytes), "caf\xC3\xA9");
    EXPECT_EQ(C::FromLinkBytes(Bytes({ 0xFF, 0x00, 'a' })), Bytes({ 0xC3, 0xBF, 0x00, 'a' }));
    // U+00FF is the last character that fits into one byte, so U+0100 is the first to be refused.
    EXPECT_FALSE(C::ToLinkBytes("\xC4\x80", bytes));     // U+0100
    EXPECT_FALSE(C::ToLinkBytes("\xE2\x82\xAC", bytes)); // the euro sign
    EXPECT_FALSE(C::ToLinkBytes("\xC3", bytes));         // cut short
}

TEST(SerialFramingTest, AddressesAndPeersOfTheSettingsAreParsedOrRefused)
{
    const auto ok = platform::ParseSocketAddress("127.0.0.1:47800");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->host, "127.0.0.1");
    EXPECT_EQ(ok->port, 47800);
    // A host and a port are both required, the port must be digits to the end, and 65536 is one
    // above the highest port.
    for (const char* bad : { "", "127.0.0.1", ":47800", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:80x", "host:-1" })
        EXPECT_FALSE(platform::ParseSocketAddress(bad)) << bad;

    std::vector<std::string> rejected;
    // Blanks around an entry are dropped, a peer without a name takes its address as its name, and
    // the empty entry after the last comma counts neither as a peer nor as rejected.
    const auto peers = platform::ParseSerialPeers(" Kelvo Glass=127.0.0.1:47810 ,127.0.0.1:47811,Bad=nowhere,", &rejected);
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[0].name, "Kelvo Glass");
    EXPECT_EQ(peers[0].address, "127.0.0.1:47810");
    EXPECT_EQ(peers[1].name, "127.0.0.1:47811");
    EXPECT_EQ(rejected, std::vector<std::string> { "Bad=nowhere" });
}

} // namespace
} // namespace velquin
