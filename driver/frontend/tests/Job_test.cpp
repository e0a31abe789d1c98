/*
 * Builds jobs from command lines like those a CUPS scheduler hands to a filter, and compares the
 * exceptions raised, the command line made for a child process and the answers when no scheduler
 * can be asked. The tests share one process-wide environment record, which is filled before the
 * first of them runs. A test that changes the record has to put the old value back, or later tests
 * would see it.
 */
#include <frontend/ACUPSEnvironment.h>
#include <frontend/AJob.h>

#include <trvutils/AQVException.h>

#include <FrontendTestSupport.h>

#include "SchedulerLibcups.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVNotReadyException;
using trvutils::AQVString;

namespace {

// The shared environment record is loaded once: with a complete filter
// environment, before any test runs.
class LoadSharedEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The variables have to be set before the first Instance() call, because that call is what
        // loads the record.
        SetFilterEnvironment();
        ACUPSEnvironment::Instance();
    }
};
::testing::Environment* const kLoad = ::testing::AddGlobalTestEnvironment(new LoadSharedEnvironment);

// The message of what constructing a job raises, or "" when it succeeds.
std::string Outcome(std::vector<char const*> arguments)
{
    // The count passed below is 0, so the closing null is what tells a line of five arguments from
    // one of six.
    arguments.push_back(nullptr);
    try {
        AJob job(arguments.data(), 0);
        return "";
    } catch (AQVException const& error) {
        std::string text = error.what();
        // Cuts the numeric code off the message. Without " (code" in the text, find gives npos and
        // substr keeps the whole message.
        return text.substr(0, text.find(" (code"));
    }
}

TEST(Job, CommandLineIsCheckedInOrder)
{
    // Six or seven entries are accepted; five or eight fail with the usage text before a field is
    // looked at. Numbers are read from their leading digits, so "12abc" passes as a job id while
    // "abc" does not, and copies may be -1 but not "x".
    struct Case {
        std::vector<char const*> arguments;
        char const* message;
    } const cases[] = {
        {{"Disc", "12", "ann", "title", "1", ""}, ""},
        {{"Disc", "12", "ann", "title", "1", "", "/tmp/job"}, ""},
        {{"Disc", "12", "ann", "title", "1"}, "Usage: printer-id jobId userName jobTitle copies options [file]"},
        {{"Disc", "12", "ann", "title", "1", "", "f", "x"},
         "Usage: printer-id jobId userName jobTitle copies options [file]"},
        {{"Disc", "12", "ann", "title", "1", "", ""}, "'AJob::AJob()' - job file is not a valid file url"},
        {{"Disc", "12abc", "ann", "title", "-1", ""}, ""},
        {{"Disc", "abc", "ann", "title", "1", ""}, "'AJob::Validate()' - invalid Job Id"},
        {{"Disc", "12", "", "title", "1", ""}, "'AJob::Validate()' - invalid User Name"},
        {{"Disc", "12", "ann", "", "1", ""}, "'AJob::Validate()' - invalid Job Title"},
        {{"Disc", "12", "ann", "title", "x", ""}, "'AJob::Validate()' - invalid Copies"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Outcome(c.arguments), c.message) << c.arguments.size() << " " << c.arguments[1];
}

TEST(Job, ChildCommandLineCarriesTheJob)
{
    char const* arguments[] = {"Disc", "12abc", "ann", "A title", "-1", "copies=2 media=A4", nullptr};
    AJob job(arguments, 6);
    EXPECT_EQ(job.GetJobId(), 12);
    EXPECT_EQ(job.GetCopies(), -1);
    // The child gets the parsed id, "12" and not "12abc", and the options rewritten with quoted
    // values and a space after each. There is no seventh argument while the job has no file name.
    AStringArray argv = job.CreateArgv();
    ASSERT_EQ(argv.GetCount(), 6u);
    EXPECT_STREQ(argv[0], "Disc");
    EXPECT_STREQ(argv[1], "12");
    EXPECT_STREQ(argv[2], "ann");
    EXPECT_STREQ(argv[3], "A title");
    EXPECT_STREQ(argv[4], "-1");
    EXPECT_STREQ(argv[5], "copies=\"2\" media=\"A4\" ");

    AJob copy(job);
    copy.SetFileName(AQVString("/tmp/data"));
    copy.GetOptions().Set("copies", "3");
    EXPECT_EQ(copy.CreateArgv().GetCount(), 7u);
    EXPECT_STREQ(copy.CreateArgv()[6], "/tmp/data");
    EXPECT_STREQ(job.CreateArgv()[5], "copies=\"2\" media=\"A4\" ");  // the copies are independent
}

TEST(Job, AValueCannotAddOptionsToAChildCommandLine)
{
    // A document name that closes the quotes and adds an option of its own.
    char const* hostile = "x\" com.qv.print.PrintSettingsST.Removed=\"1\" y='z\\";
    // This job is filled by setters instead of a command line; CreateArgv works from the fields
    // either way.
    AJob job;
    job.SetJobId(1);
    job.SetUserName(AQVString("ann"));
    job.SetTitle(AQVString("t"));
    job.SetCopies(1);
    job.GetOptions().Set("document-name", hostile);
    job.GetOptions().Set("com.qv.print.PrintSettingsST.Kept", "1");
    AStringArray argv = job.CreateArgv();
    // Braces are needed here: with parentheses the line would declare a function taking an
    // AQVString array. If the quote inside the value ended it early, the parser would find a third
    // option, so the count of 2 is the main check.
    ACupsOptions reread{AQVString(argv[5])};
    EXPECT_EQ(reread.GetCount(), 2);
    EXPECT_STREQ(reread.Get("document-name"), hostile);
    EXPECT_EQ(reread.Get("com.qv.print.PrintSettingsST.Removed"), nullptr);
    EXPECT_TRUE(reread == job.GetOptions());
}

// libcups is loaded the first time the job asks the scheduler; a library
// that cannot be loaded, or lacks a function, is none.
TEST(Job, SchedulerLibraryLoadedOnlyWhenItHasItsFunctions)
{
    EXPECT_TRUE(frontend::LoadLibcupsIPP("libcups.so.2").has_value());
    EXPECT_FALSE(frontend::LoadLibcupsIPP("libtrv-no-such-library.so.2").has_value());
    // The C library loads but lacks the CUPS functions, which covers the second way to get none.
    EXPECT_FALSE(frontend::LoadLibcupsIPP("libc.so.6").has_value());
}

// A scheduler that nothing reaches, because nothing listens there or
// because libcups cannot be loaded: the cancel raises, the questions have
// no answer.
TEST(Job, RequestsToASchedulerThatCannotBeReached)
{
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    long const port = environment.GetIPPPort();
    for (bool const loadable : {true, false}) {
        SCOPED_TRACE(loadable ? "nothing listens" : "no libcups");
        // Held in an optional so that only the second pass installs the override, and so that it
        // stays in force until that pass ends, after the last request of the job.
        std::optional<frontend::ASchedulerLibcupsOverride> none;
        if (loadable)
            environment.SetIPPPort(1);  // nothing listens there
        else
            none.emplace(nullptr);
        AJob job;
        job.SetJobId(1);
        job.SetUserName(AQVString("ann"));
        try {
            job.CancelJob();
            ADD_FAILURE() << "connected";
        } catch (AQVException const& error) {
            EXPECT_EQ(error.GetCode(), -9586);
            // rfind from position 0 is a prefix test, so whatever follows this text may differ
            // between the two passes.
            EXPECT_EQ(std::string(error.what()).rfind("'AJob::CancelJob()' - unable to connect to server", 0), 0u);
        }
        // With no answer the state message is nullopt, while the collection attribute is an empty
        // string, so callers have to test the two differently.
        EXPECT_EQ(job.GetPrinterStateMessage(), std::nullopt);
        EXPECT_EQ(job.GetCollectionAttribute("TRVClippingDiameters"), "");
        // The port belongs to the shared record, so it is restored in each pass; the second pass
        // then runs with the original port.
        environment.SetIPPPort(port);
    }
}

}  // namespace
