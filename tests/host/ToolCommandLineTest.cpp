// The command lines of glass-sim and corvane-dev, each run as the program it is: a number that
// means nothing is refused with status 2 and a message naming the option, before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

// One run of a tool: the arguments after the program's name, and words its output must contain.
// `args` may not be empty, since ExpectRefused reads args[0]. `says` is searched for as a
// substring, so a case can give a whole message or just its telling part.
struct Refusal {
    std::vector<std::string> args;
    std::string says;
};

// Each case is a process of its own, run one after another. The ASSERT inside ends this helper
// alone: if a program does not start, the cases left are skipped.
void ExpectRefused(const char* program, const std::vector<Refusal>& cases)
{
    testing::TestEngine t; // a fresh folder for the output
    int run = 0;
    for (const auto& c : cases) {
        // A case may have a single argument, as `--db` does, so args[1] is read only when it is
        // there.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        ChildProcess process(program, c.args, t.dataFolder() / ("run-" + std::to_string(++run) + ".out"));
        ASSERT_TRUE(process.Started());
        EXPECT_EQ(process.Wait(20), 2);
        // Status 2 alone would not show which argument was refused, so the message is checked too.
        const std::string output = process.Output();
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

TEST(ToolCommandLineTest, GlassSimRefusesNumbersThatMeanNothing)
{
    // The seeds try both edges: -1 is one below the range, 4294967296 one above. Twenty nines fit
    // no 64-bit integer, hence another message. nan compares false with both ends of a range, so a
    // bounds check alone would not catch it.
    ExpectRefused(VELQUIN_GLASS_SIM_BINARY,
                  {
                      { { "--auto", "--seed", "-1" }, "--seed: -1 is too small (a seed, 0 to 4294967295)" },
                      { { "--auto", "--seed", "4294967296" }, "4294967296 is too large" },
                      { { "--auto", "--seed", "1e3" }, "'1e3' is not a whole number" },
                      { { "--auto", "--seed", "99999999999999999999" }, "is out of range" },
                      { { "--auto", "--games", "2.5" }, "--games: '2.5' is not a whole number" },
                      { { "--auto", "--games", "-3" }, "-3 is too small" },
                      { { "--auto", "--games", "3000000000" }, "3000000000 is too large" },
                      { { "--auto", "--time-scale", "0" }, "--time-scale: 0 is too small" },
                      { { "--auto", "--time-scale", "nan" }, "'nan' is not a finite number" },
                      { { "--auto", "--correct", "1.5" }, "--correct: 1.5 is too large (a chance, 0 to 1)" },
                      { { "--auto", "--correct", "nan" }, "'nan' is not a finite number" },
                      { { "--seconds", "inf" }, "--seconds: 'inf' is not a finite number" },
                      { { "--seconds", "0" }, "0 is too small" },
                      { { "--transport", "usb" }, "--transport: 'usb' is not one of serial" },
                      { { "--auto", "--script", "x.txt" }, "--auto excludes --script" },
                      { { "--colour", "red" }, "--colour" },
                  });
}

TEST(ToolCommandLineTest, CorvaneDevRefusesNumbersThatMeanNothing)
{
    // 0 and 315360001 lie just outside the range 1 to 315360000. Port 70000 is above 65535, the
    // highest there is. `--db` comes without a value.
    ExpectRefused(CORVANE_DEV_BINARY,
                  {
                      { { "--token-seconds", "0" }, "--token-seconds: 0 is too small (seconds, 1 to 315360000)" },
                      { { "--token-seconds", "-5" }, "-5 is too small" },
                      { { "--token-seconds", "1.5" }, "'1.5' is not a whole number" },
                      { { "--token-seconds", "nan" }, "'nan' is not a whole number" },
                      { { "--token-seconds", "99999999999999999999" }, "is out of range" },
                      { { "--token-seconds", "315360001" }, "is too large" },
                      { { "--listen", "127.0.0.1:70000" }, "--listen must be HOST:PORT" },
                      { { "--db" }, "--db" },
                  });
}

} // namespace
} // namespace velquin
