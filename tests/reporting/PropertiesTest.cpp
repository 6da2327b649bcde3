#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

#include "reporting/DurableFile.h"
#include "reporting/Properties.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::TestEngine;

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(PropertiesTest, AddKeepsOrderAndRefusesBadPairs)
{
    TestEngine t;
    Properties set;
    ASSERT_EQ(set.AddProperty("b", std::string("2")), &set);
    ASSERT_EQ(set.AddProperty("a", -17), &set);
    EXPECT_EQ(set.GetPropertyKeys(), (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(set.GetPropertyValue("a"), "-17");

    // An existing key keeps its value, traced whatever the class switch says.
    EXPECT_EQ(set.AddProperty("b", std::string("new")), &set);
    EXPECT_EQ(set.GetPropertyValue("b"), "2");
    EXPECT_TRUE(t.log().Contains("\nProperty: b already exists.  Call RemProperty() first if you want to replace it."));

    EXPECT_EQ(set.AddProperty("c", std::nullopt), nullptr);
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: In a call to AddProperty() c contains a null value"));
    EXPECT_EQ(set.AddProperty("x$~#!@y", std::string("1")), nullptr);
    EXPECT_TRUE(t.log().Contains("In a call to AddProperty() strPropertyName contains the DELIMITER which is dissallowed."));
    EXPECT_EQ(set.Count(), 2u);

    EXPECT_EQ(set.GetPropertyValue("zz"), "<unknown>");
    EXPECT_EQ(set.RemProperty("zz"), "<unknown>");
    EXPECT_EQ(set.RemProperty("b"), "2");
    EXPECT_EQ(set.GetPropertyKeys(), (std::vector<std::string> { "a" }));
    ASSERT_EQ(set.AddProperty("b", std::string("3")), &set);
    EXPECT_EQ(set.GetPropertyKeys(), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(set.GetPropertyValue("a"), "-17");
}

TEST(PropertiesTest, LogRenderingCutsAfter72Characters)
{
    TestEngine t;
    const std::string v72(72, 'x');
    // 73 characters, most of them two bytes: the cut falls on a character boundary.
    std::string accented;
    for (int i = 0; i < 73; ++i)
        accented += "\xC3\xA9";
    Properties set;
    set.AddProperty("k72", v72);
    set.AddProperty("k73", v72 + "y");
    set.AddProperty("acc", accented);
    set.AddProperty("e", std::string());
    const std::string cut(accented, 0, 144);
    EXPECT_EQ(set.ToMultilineString(false),
              "k72 = " + v72 + "\nk73 = " + v72 + " ...\nacc = " + cut + " ...\ne = \n");
    EXPECT_EQ(set.ToMultilineString(true),
              "k72$~#!@" + v72 + "$~#!@k73$~#!@" + v72 + "y$~#!@acc$~#!@" + accented + "$~#!@e$~#!@<empty>$~#!@");
    EXPECT_EQ(Properties().ToMultilineString(true), "");
    EXPECT_EQ(Properties().ToMultilineString(false), "");
}

TEST(PropertiesTest, FileRoundTripsTheExamples)
{
    TestEngine t;
    const std::string path = (t.dataFolder() / "one").string();
    Properties set;
    set.AddProperty("a", std::string("1"));
    set.AddProperty("b", std::string());
    ASSERT_TRUE(set.SavePropertiesToFile(path));
    EXPECT_EQ(Slurp(path), "a$~#!@1$~#!@b$~#!@<empty>$~#!@\n");

    Properties loaded;
    loaded.LoadPropertiesFromFile(path);
    EXPECT_EQ(loaded.GetPropertyKeys(), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(loaded.GetPropertyValue("a"), "1");
    EXPECT_EQ(loaded.GetPropertyValue("b"), "");

    // The second save appends its line; the loader reads both as one run of pairs, the
    // first key of the second line carrying the line break that closed the first.
    Properties second;
    second.AddProperty("c", std::string("<empty>"));
    second.AddProperty("a", std::string("9"));
    ASSERT_TRUE(second.SavePropertiesToFile(path));
    EXPECT_EQ(Slurp(path), "a$~#!@1$~#!@b$~#!@<empty>$~#!@\nc$~#!@<empty>$~#!@a$~#!@9$~#!@\n");
    Properties both;
    both.LoadPropertiesFromFile(path);
    EXPECT_EQ(both.GetPropertyKeys(), (std::vector<std::string> { "a", "b", "\nc" }));
    EXPECT_EQ(both.GetPropertyValue("a"), "1");
    EXPECT_EQ(both.GetPropertyValue("\nc"), "");
    EXPECT_TRUE(t.log().Contains("Property: a already exists."));

    EXPECT_TRUE(Properties::RemovePropertiesFile(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Properties::RemovePropertiesFile(path));
    // No temporary file is left beside a saved one.
    EXPECT_TRUE(fs::is_empty(t.dataFolder()));
}

// Any text a person types survives a file: a value holding the delimiter, or starting with the
// marker of an encoded value, is written in base64 after the marker and read back whole; other
// values are written as they are, and a damaged encoded value is read as written, with a warning.
TEST(PropertiesTest, ValuesHoldingTheDelimiterSurviveAFile)
{
    TestEngine t;
    const std::string path = (t.dataFolder() / "typed").string();
    struct Case {
        const char* name;
        std::string value;
        bool encoded;
    };
    const Case cases[] = {
        { "delimiter", "a $~#!@ b", true },
        { "only", "$~#!@", true },
        { "marker", "<base64>abc", true },
        { "lines", "x\n$~#!@\ny\n", true },
        { "plain", "plain text, <base64> inside", false },
        { "utf8", "caf\xC3\xA9 $~#!@ \xE4\xBD\xA0", true },
    };
    Properties set;
    for (const auto& c : cases)
        ASSERT_EQ(set.AddProperty(c.name, c.value), &set) << c.name;
    ASSERT_TRUE(set.SavePropertiesToFile(path));
    const std::string text = Slurp(path);
    for (const auto& c : cases)
        EXPECT_EQ(text.find(std::string(c.name) + "$~#!@<base64>") != std::string::npos, c.encoded) << c.name;
    Properties loaded;
    loaded.LoadPropertiesFromFile(path);
    for (const auto& c : cases)
        EXPECT_EQ(loaded.GetPropertyValue(c.name), c.value) << c.name;
    EXPECT_FALSE(t.log().Contains("DEVELOPER WARNING"));

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "k$~#!@<base64>!!not base64$~#!@\n";
    Properties damaged;
    damaged.LoadPropertiesFromFile(path);
    EXPECT_EQ(damaged.GetPropertyValue("k"), "<base64>!!not base64");
    EXPECT_TRUE(t.log().Contains("is marked as base64 but is not: it is read as written."));
}

TEST(PropertiesTest, LoadTracesWhenSwitchedOn)
{
    TestEngine t;
    Properties::m_bLocalTraceFlag = true;
    const std::string path = (t.dataFolder() / "f").string();
    Properties set;
    set.AddProperty("a", std::string("1"));
    ASSERT_TRUE(set.SavePropertiesToFile(path));
    EXPECT_TRUE(t.log().Contains("\nSaving property data: a$~#!@1$~#!@, to: " + path));
    Properties loaded;
    loaded.LoadPropertiesFromFile(path);
    EXPECT_TRUE(t.log().Contains("\nLoading Properties from: " + path + ", DATA: a$~#!@1$~#!@\n"));
    EXPECT_TRUE(t.log().Contains("\nkey-value pair count: 1"));
    EXPECT_TRUE(t.log().Contains("\nLoadPropertiesFromFile(" + path + ") extracted:\n-------------\na = 1\n\n-------------\n"));
}

TEST(PropertiesTest, LoadRefusesMissingAndOversizedFilesAndKeepsWhatItHad)
{
    TestEngine t;
    Properties set;
    set.AddProperty("kept", std::string("yes"));
    set.LoadPropertiesFromFile((t.dataFolder() / "missing").string());
    EXPECT_TRUE(t.log().Contains("\nEXCEPTION: In Properties.LoadPropertiesFromFile() EXCEPTION: "));

    // A file over the bound is never read; one of NUL bytes holds no pair.
    const fs::path big = t.dataFolder() / "big";
    {
        std::ofstream out(big, std::ios::binary);
        out << "reportType$~#!@Error$~#!@";
        out.seekp(static_cast<std::streamoff>(DurableFile::kMaxBytes) + 10);
        out << 'x';
    }
    t.log().Clear();
    set.LoadPropertiesFromFile(big.string());
    EXPECT_TRUE(t.log().Contains("larger than 1048576 bytes"));
    const fs::path nul = t.dataFolder() / "nul";
    std::ofstream(nul, std::ios::binary) << std::string(4096, '\0');
    set.LoadPropertiesFromFile(nul.string());
    EXPECT_EQ(set.GetPropertyKeys(), (std::vector<std::string> { "kept" }));
    EXPECT_TRUE(fs::exists(big));
    EXPECT_TRUE(fs::exists(nul));
}

TEST(PropertiesTest, FailedWritesAreReportedNeverTrue)
{
    TestEngine t;
    Properties set;
    set.AddProperty("a", std::string(4096, 'v'));

    // Folder missing.
    const std::string nowhere = (t.dataFolder() / "no-such-folder" / "f").string();
    EXPECT_FALSE(set.SavePropertiesToFile(nowhere));
    EXPECT_TRUE(t.log().Contains("\nEXCEPTION: In Properties.SaveProperties(" + nowhere + ")"));

    // A folder in the way of the file.
    const fs::path dir = t.dataFolder() / "dir";
    fs::create_directories(dir);
    EXPECT_FALSE(set.SavePropertiesToFile(dir.string()));

    // Disk full, seen as a file-size limit: the write is cut short, so the save fails and the
    // existing file keeps its old contents.
    const fs::path file = t.dataFolder() / "full";
    ASSERT_TRUE(set.SavePropertiesToFile(file.string()));
    const std::string before = Slurp(file);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 6000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = set.SavePropertiesToFile(file.string());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Slurp(file), before);
    for (const auto& entry : fs::directory_iterator(t.dataFolder()))
        EXPECT_FALSE(DurableFile::IsTemporary(entry.path())) << entry.path();
}

} // namespace
} // namespace velquin
