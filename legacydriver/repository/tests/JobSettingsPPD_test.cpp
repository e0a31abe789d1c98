// The job settings' PPD block: what a PPD reader makes of a PPD that holds
// it, reading it back, and the reader's failures.
#include <repository/JobSettingsPPD.h>

#include <ticketsettings/APDEManager.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TestDatabase.h>

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace classic;

namespace {

// Puts the job settings' block into PPD texts and checks it from both sides: libcups and
// cupstestppd must find the same with and without it, and ReadJobSettingsFromPPD must give the
// settings back or raise a set message. SetUp makes the settings from a loaded printer database
// and keeps their block as text, which the tests splice into files or cut apart. Settings are
// compared through their cache bytes and not as objects.
std::string Source(char const* path)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/" + path;
}

// Gives an empty string when the file cannot be opened, so a caller that needs the content has to
// check for that. Binary mode keeps the bytes as they are.
std::string Read(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the settings out in their cache form, so that two separate objects can be compared as
// plain strings.
std::string CacheBytes(AJobSettings const& settings)
{
    std::ostringstream out;
    WriteJobSettingsCache(out, settings);
    return out.str();
}

// What libcups reads: every option with its default and choices, and the
// count of attributes.
std::string Reading(std::string const& path)
{
    ppd_file_t* const ppd = ppdOpenFile(path.c_str());
    if (ppd == nullptr)
        return "unreadable";
    // The attribute count comes first, since block lines taken for PPD attributes would raise it
    // even where the options stay the same.
    std::ostringstream out;
    out << ppd->num_attrs << " attributes\n";
    for (ppd_option_t* option = ppdFirstOption(ppd); option != nullptr; option = ppdNextOption(ppd)) {
        out << option->keyword << " = " << option->defchoice << ":";
        for (int i = 0; i < option->num_choices; ++i)
            out << " " << option->choices[i].choice;
        out << "\n";
    }
    ppdClose(ppd);
    return out.str();
}

// cupstestppd's findings without the file's name.
std::string Verdict(std::string const& path)
{
    std::string text;
    // The quotes keep a path with blanks together, and 2>&1 brings error output into the same
    // text. If the pipe cannot be opened the verdict stays empty.
    if (FILE* pipe = ::popen(("cupstestppd '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        // pclose returns the raw wait status, so an exit code of 1 shows as 256 on Linux. That
        // does no harm, as the number is only compared with another verdict's.
        text += "exit " + std::to_string(::pclose(pipe));
    }
    // Each pass replaces one occurrence and searches again from the start. The path must not be
    // empty or part of "PPD", or the loop would not end.
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path))
        text.replace(at, path.size(), "PPD");
    return text;
}

// Holds freshly made settings and their block for each test, with a folder for the PPD files that
// the test writes.
class JobSettingsPPD : public testing::Test {
protected:
    void SetUp() override
    {
        database_ =
            testsupport::LoadDatabase(AQVString(Source("legacydriver/repository/tests/data/repository").c_str()));
        ASharedObjectPtr<classic::IPrinterInformation> info(
            ACRPrinterInformation::Create(AQVString("Alpha_One"), database_.Get(), nullptr), false);
        settings_ = APDEManager().CreateJobSettings(*info);
        std::ostringstream block;
        WriteJobSettingsToPPD(block, *settings_);
        block_ = block.str();
    }

    std::string Write(std::string const& name, std::string const& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of the next statement,
        // and the file is complete when its path is returned. Writing to a name again replaces the
        // earlier content.
        std::string const path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Declared before settings_ and therefore destroyed after it, as members go in reverse order.
    // The settings were made from this database.
    ASharedObjectPtr<IAttributeMgr> database_;
    std::unique_ptr<AJobSettings> settings_;
    std::string block_;
    testsupport::TempFolder folder_;
};

TEST_F(JobSettingsPPD, TheBlockIsCommentsWithinThePPDLineLimit)
{
    std::istringstream lines(block_);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    // Asks for the two markers and at least two lines between them. It also keeps front and back
    // below from being called on an empty vector.
    ASSERT_GT(all.size(), 3u);
    EXPECT_EQ(all.front(), "*%QVCACHE START");
    EXPECT_EQ(all.back(), "*%QVCACHE END");
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        // The prefix is 8 characters long with its blank. Its leading *% makes the line a comment
        // to a PPD reader.
        EXPECT_EQ(all[i].compare(0, 8, "*%PLIST "), 0) << all[i];
        // getline has removed the newline, so the 255 characters do not count it.
        EXPECT_LE(all[i].size(), 255u) << all[i];
    }
}

TEST_F(JobSettingsPPD, APPDWithTheBlockReadsAsBeforeAndGivesTheSettingsBack)
{
    std::string const original = Read(Source("tools/trv-ppd/varnholt-quenby.ppd"));
    ASSERT_FALSE(original.empty());
    // The block goes in after the first line, because a PPD has to begin with its *PPD-Adobe line.
    std::size_t const firstLine = original.find('\n') + 1;
    std::string const plain = Write("plain.ppd", original);
    std::string const withBlock =
        Write("with-block.ppd", original.substr(0, firstLine) + block_ + original.substr(firstLine));

    EXPECT_EQ(Reading(withBlock), Reading(plain));
    // Two files that libcups cannot open would give equal readings, so this shows that the
    // comparison above had something to compare.
    EXPECT_NE(Reading(plain), "unreadable");
    EXPECT_EQ(Verdict(withBlock), Verdict(plain));

    std::unique_ptr<AJobSettings> const back = ReadJobSettingsFromPPD(withBlock);
    EXPECT_EQ(CacheBytes(*back), CacheBytes(*settings_));
    // At the very start of the file the block is found too.
    EXPECT_EQ(CacheBytes(*ReadJobSettingsFromPPD(Write("start.ppd", block_))), CacheBytes(*settings_));
}

TEST_F(JobSettingsPPD, TheReadersFailures)
{
    // The header's 17 characters are enough for a block after it to be found; the 7 of "*%short"
    // below are not. Cases with this header therefore fail for their own reason.
    std::string const header = "*PPD-Adobe: \"4.3\"\n";
    // The text between the two markers. The start marker has 15 characters, so its newline is at
    // 15 and the body begins at 16; its length is the end marker's position minus 15 minus 1.
    std::string const lines =
        block_.substr(block_.find('\n') + 1, block_.rfind("*%QVCACHE END") - block_.find('\n') - 1);
    auto blockOf = [](std::string const& body) { return "*%QVCACHE START\n" + body + "*%QVCACHE END\n"; };
    // The elements are never closed, so the lines carry the right prefix but their joined text
    // cannot be parsed.
    std::string const notAList = "*%PLIST <plist><dict><key>Job Settings</key>\n";
    // Parses as a dictionary but has no Job Settings key, which takes the reader one step further
    // than the list before.
    std::string const noKey = "*%PLIST <?xml version=\"1.0\"?><plist "
                              "version=\"1.0\"><dict><key>Other</key><data>AA==</data></dict></plist>\n";
    // Has the key with data under it, so the failure comes from reading those bytes as a cache.
    std::string const notACache = "*%PLIST <?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Job "
                                  "Settings</key><data>AAECAwQFBgcICQ==</data></dict></plist>\n";
    // The rows follow the reader's progress: opening the file, finding the markers, checking the
    // line prefixes, parsing the list, finding the key and reading the cache.
    struct Case {
        char const* what;
        std::string text;  // empty: no file
        char const* message;
        // False unless a row sets it; the whole message must then match.
        bool prefix = false;
    } const cases[] = {
        {"no file", "", "Unable to obtain data from PPD file. (code -43)"},
        {"shorter than the markers", "*%QVCACHE START\n*%QVCACHE END",
         "Invalid format of Job Template in PPD file (code -1)"},
        {"no block", header + "*% nothing here\n*% nothing there either\n",
         "Invalid format of Job Template in PPD file (code -1)"},
        {"after a short first line", "*%short\n" + blockOf(lines),
         "Invalid format of Job Template in PPD file (code -1)"},
        {"no end marker", header + "*%QVCACHE START\n" + lines, "Invalid format of Job Template in PPD file (code -1)"},
        {"a line without the prefix", header + blockOf(lines + "*%PLISTX\n" + lines),
         "Invalid format of Job Template in PPD file (code -1)"},
        {"no lines", header + blockOf(""), "Invalid format of Job Template in PPD file (code -1)"},
        {"a short line", header + blockOf(lines + "*%\n"), "Invalid format of Job Template in PPD file (code -1)"},
        {"lines that are no property list", header + blockOf(notAList), "Unable to create property list (code -1)"},
        {"no job settings", header + blockOf(noKey), "Unable to get pfTemplate data (code -1)"},
        {"data that is no cache", header + blockOf(notACache),
         "The job-settings cache file is not a property list with a dictionary at its root (code -50", true},
    };
    for (Case const& c : cases) {
        std::string const path = c.text.empty() ? folder_ / "absent.ppd" : Write("case.ppd", c.text);
        try {
            ReadJobSettingsFromPPD(path);
            // Reached only when nothing was raised. It does not end the test, so the remaining
            // rows still run.
            ADD_FAILURE() << c.what;
        } catch (AQVException const& error) {
            std::string const what = error.what();
            // The cache's own message ends with where it was raised.
            EXPECT_EQ(c.prefix ? what.substr(0, std::string(c.message).size()) : what, c.message) << c.what;
        }
    }
    // The same block after a first line of 15 bytes or more is found.
    EXPECT_NO_THROW(ReadJobSettingsFromPPD(Write("long.ppd", "*% fifteen byte\n" + blockOf(lines))));
}

}  // namespace
