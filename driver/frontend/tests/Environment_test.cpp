#include <frontend/ACUPSEnvironment.h>

#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

#include <FrontendTestSupport.h>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using trvutils::AQVNotReadyException;
using trvutils::AQVString;

namespace {

class FilterEnvironment : public ::testing::Test {
protected:
    void SetUp() override { SetFilterEnvironment(); }
    void TearDown() override { SetFilterEnvironment(); }
};

TEST_F(FilterEnvironment, SoftwarePacksTheCUPSVersion)
{
    struct Case {
        char const* software;
        unsigned short version;
    } const cases[] = {
        {"CUPS/1.3.9", 0x139}, {"CUPS/10.4", 0xA40}, {"CUPS/2.4.2", 0x242}, {"CUPS/1.4.2", 0x142},
        {"CUPS/1.3", 0x130},   {"Other/1.0", 0x120}, {"", 0x120},           {"CUPS/", 0x120},
    };
    for (Case const& c : cases) {
        ::setenv("SOFTWARE", c.software, 1);
        EXPECT_EQ(ACUPSEnvironment().GetCUPSVersion(), c.version) << c.software;
    }
}

// Without a port in the filter environment the record takes the one the
// scheduler's library would give: compared with libcups's in a process of
// its own for each case (libcups keeps the first answer).
TEST_F(FilterEnvironment, APortNotGivenIsTheSchedulerLibrarysDefault)
{
    struct Case {
        char const* ippPort;  // null: unset
        char const* server;   // null: unset
    } const cases[] = {
        {nullptr, nullptr},     {"abc", nullptr},         {"", nullptr},
        {nullptr, "host:7000"}, {"", "[::1]:8000"},       {nullptr, "/run/cups/cups.sock"},
        {nullptr, "host"},      {nullptr, "host:0"},      {nullptr, "host:12x"},
        {"x", "[fe80::1%lo]"},  {nullptr, "127.0.0.1:9"}, {"8631", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.ippPort ? c.ippPort : "(unset)") + " / " + (c.server ? c.server : "(unset)"));
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            c.ippPort != nullptr ? ::setenv("IPP_PORT", c.ippPort, 1) : ::unsetenv("IPP_PORT");
            c.server != nullptr ? ::setenv("CUPS_SERVER", c.server, 1) : ::unsetenv("CUPS_SERVER");
            long const ours = ACUPSEnvironment().GetIPPPort();
            int const theirs = ippPort();
            std::fprintf(stderr, "ours %ld, libcups %d\n", ours, theirs);
            ::_exit(ours == theirs ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(FilterEnvironment, ValuesAreReadAsCupsdHandsThem)
{
    ::setenv("IPP_PORT", "8631abc", 1);
    ::setenv("PRINTER", "=Disc", 1);
    EXPECT_EQ(ACUPSEnvironment().GetIPPPort(), 8631);
    EXPECT_EQ(UTF8Text(ACUPSEnvironment().GetQueueName()), "Disc");
    // cupsd 2.4 sets no font path: the fonts folder of the data folder.
    EXPECT_EQ(UTF8Text(ACUPSEnvironment().GetFontPath()), "/usr/share/cups/fonts");
    ::setenv("CUPS_FONTPATH", "/opt/fonts", 1);
    EXPECT_EQ(UTF8Text(ACUPSEnvironment().GetFontPath()), "/opt/fonts");
    ::setenv("CHARSET", "no-such-charset", 1);
    EXPECT_EQ(ACUPSEnvironment().GetEncoding(), kCFStringEncodingUTF8);
    ::unsetenv("CFProcessPath");
    EXPECT_EQ(ACUPSEnvironment().GetProcessPath().Find("driver_frontend_tests", 0, true, false) >= 0, true);
}

TEST_F(FilterEnvironment, ValidationNamesTheFirstMissingItem)
{
    EXPECT_NO_THROW(ACUPSEnvironment().Validate());
    ::unsetenv("CLASS");
    ::unsetenv("CFProcessPath");
    ::unsetenv("SOFTWARE");
    EXPECT_NO_THROW(ACUPSEnvironment().Validate());
    // Removed from the last checked to the first: each removal names itself.
    struct Step {
        char const* variable;
        char const* message;
    } const steps[] = {
        {"DEVICE_URI", "no Device URI set"},
        {"PRINTER", "no Queue Name set"},
        {"CONTENT_TYPE", "no Content Type set"},
        {"CUPS_SERVER", "no CUPS Server Host Name set"},
        {"CUPS_DATADIR", "no CUPS Data Dir URL set"},
        {"TMPDIR", "no CUPS Temp Dir URL set"},
        {"CUPS_SERVERROOT", "no CUPS Root Dir URL set"},
        {"PPD", "no Master PPD URL set"},
        {"LANG", "no Language set"},
    };
    for (Step const& step : steps) {
        ::unsetenv(step.variable);
        try {
            ACUPSEnvironment().Validate();
            ADD_FAILURE() << step.variable;
        } catch (AQVNotReadyException const& error) {
            EXPECT_EQ(std::string(error.what()), std::string(step.message) + " (code -30896)");
        }
    }
}

TEST_F(FilterEnvironment, ChildEnvironmentHasTheFixedOrder)
{
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("USER", "lp", 1);
    ::setenv("DEVICE_URI", "ipp://ann:secret@host/q", 1);
    AStringArray array = ACUPSEnvironment().CreateEnvironmentArray(true);
    std::vector<std::string> expected = {
        "CHARSET=utf-8",
        "PPD=/etc/cups/ppd/Disc.ppd",
        "CUPS_SERVERROOT=/etc/cups",
        "TMPDIR=/tmp",
        "CUPS_DATADIR=/usr/share/cups",
        "CUPS_FONTPATH=/usr/share/cups/fonts",
        "CUPS_SERVER=localhost",
        "IPP_PORT=631",
        "CONTENT_TYPE=application/pdf",
        "PRINTER=Disc",
        "CLASS=",
        "DEVICE_URI=ipp://ann:secret@host/q",
        "CLASSIFICATION=",
        "CFProcessPath=/usr/lib/cups/filter/platterline",
        "SOFTWARE=CUPS/2.4.2",
        "LANG=en_US.UTF-8",
        "PATH=/usr/bin:/bin",
        "USER=lp",
    };
    ASSERT_GE(array.GetCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(array[i], expected[i]) << i;

    ::setenv("APPLE_LANGUAGE", "fr_FR", 1);
    AStringArray apple = ACUPSEnvironment().CreateEnvironmentArray(false);
    ASSERT_EQ(apple.GetCount(), 16u);
    EXPECT_STREQ(apple[15], "APPLE_LANGUAGE=fr_FR");
}

// The PPD the scheduler names is read without asking it; a name that is no
// readable PPD falls back to the scheduler, here none.
TEST_F(FilterEnvironment, PPDIsReadFromTheFileTheSchedulerNames)
{
    char path[] = "/tmp/trv-env-ppd-XXXXXX";
    int const fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string const ppd = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageVersion: English\n"
                            "*LanguageEncoding: ISOLatin1\n*ModelName: \"Named\"\n*NickName: \"Named queue\"\n"
                            "*PCFileName: \"NAMED.PPD\"\n*Product: \"(Named)\"\n*PSVersion: \"(3010) 0\"\n"
                            "*Manufacturer: \"Test\"\n";
    ASSERT_EQ(::write(fd, ppd.data(), ppd.size()), static_cast<ssize_t>(ppd.size()));
    ::close(fd);
    ::setenv("CUPS_SERVER", "/nonexistent/trv-no-scheduler.sock", 1);
    ::setenv("PPD", path, 1);
    ACUPSEnvironment named;
    EXPECT_EQ(named.GetPPDFileText(), nullptr) << "nothing read before the PPD is asked for";
    ppd_file_t* const file = named.GetPPD();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->nickname, "Named queue");
    EXPECT_EQ(::access(path, F_OK), 0) << "the queue's own PPD is kept";
    // The bytes it was read from stay with it (the job's copy is made of
    // them without reading the file again); a copy of the record starts
    // without either.
    ASSERT_NE(named.GetPPDFileText(), nullptr);
    EXPECT_EQ(*named.GetPPDFileText(), ppd);
    EXPECT_EQ(ACUPSEnvironment(named).GetPPDFileText(), nullptr);
    ::unlink(path);
    ::setenv("PPD", path, 1);
    EXPECT_THROW(ACUPSEnvironment().GetPPD(), trvutils::AQVNotFoundException);
}

// Bytes another program of the job read of the named file stand for it: the
// file is not read again. Bytes of another file, or no PPD, leave it to the
// file.
TEST_F(FilterEnvironment, HandedPPDBytesStandForTheNamedFile)
{
    char path[] = "/tmp/trv-env-ppd-XXXXXX";
    int const fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    auto const ppdNamed = [](std::string const& nickname) {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*ModelName: \"Named\"\n*NickName: \"" +
            nickname +
            "\"\n*PCFileName: \"NAMED.PPD\"\n*Product: \"(Named)\"\n*PSVersion: \"(3010) 0\"\n"
            "*Manufacturer: \"Test\"\n";
    };
    std::string const onDisk = ppdNamed("On disk");
    ASSERT_EQ(::write(fd, onDisk.data(), onDisk.size()), static_cast<ssize_t>(onDisk.size()));
    ::close(fd);
    ::setenv("CUPS_SERVER", "/nonexistent/trv-no-scheduler.sock", 1);
    ::setenv("PPD", path, 1);
    struct Case {
        char const* name;
        std::string handedPath;
        std::string handedText;
        char const* nickname;
    } const cases[] = {
        {"the named file's bytes", path, ppdNamed("Handed"), "Handed"},
        {"another file's bytes", "/tmp/trv-env-other.ppd", ppdNamed("Handed"), "On disk"},
        {"bytes that are no PPD", path, "no PPD\n", "On disk"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ACUPSEnvironment job;
        job.TakePPDFileText(c.handedPath, c.handedText);
        bool const handed = std::string(c.nickname) == "Handed";
        // The handed bytes of the named file, whatever they are, before GetPPD;
        // after it only those it took.
        std::string const* before = job.GetHandedPPDText();
        ASSERT_EQ(before != nullptr, c.handedPath == path);
        if (before != nullptr)
            EXPECT_EQ(*before, c.handedText);
        ppd_file_t* const file = job.GetPPD();
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(file->nickname, c.nickname);
        ASSERT_NE(job.GetPPDFileText(), nullptr);
        EXPECT_EQ(*job.GetPPDFileText(), handed ? c.handedText : onDisk)
            << "the job's copy is made of the bytes the PPD was read from";
        std::string const* after = job.GetHandedPPDText();
        ASSERT_EQ(after != nullptr, handed);
        if (after != nullptr)
            EXPECT_EQ(*after, c.handedText);
    }
    ::unlink(path);
}

TEST(EnvironmentText, NumbersAndMaskedPasswords)
{
    EXPECT_EQ(UTF8Text(ToText(LONG_MIN)), std::to_string(LONG_MIN));
    EXPECT_EQ(UTF8Text(ToText(1234567890123L)), "1234567890123");
    EXPECT_EQ(ToInteger(AQVString("12abc"), kCFStringEncodingUTF8, 0), 12);
    EXPECT_EQ(ToInteger(AQVString(" -1"), kCFStringEncodingUTF8, 0), -1);
    EXPECT_EQ(ToInteger(AQVString("abc"), kCFStringEncodingUTF8, 7), 7);
    struct Case {
        char const* uri;
        char const* masked;
    } const cases[] = {
        {"ipp://ann:secret@host:631/printers/q", "ipp://ann:****@host:631/printers/q"},
        {"smb://ann:p@ss@host/q", "smb://ann:****@host/q"},
        {"ipp://ann@host/q", "ipp://ann@host/q"},
        {"usb://Maker/Model?serial=1:2@3", "usb://Maker/Model?serial=1:2@3"},
        {"file:///dev/null", "file:///dev/null"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(UTF8Text(MaskURIPassword(AQVString(c.uri))), c.masked);
}

}  // namespace
