/*
 * Checks the record that carries a StartedRasterizer as bytes: WriteStartedRasterizer makes them,
 * and ParseStartedRasterizer gives back the fields, or nothing and a reason in its error string.
 * Both tests start from Sample, which fills every field they compare. One sends it through
 * unchanged; the other cuts or alters the written bytes, or writes fields that break a rule, and
 * expects a refusal.
 */
#include <rasterjob/StartedRasterizer.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

StartedRasterizer Sample()
{
    StartedRasterizer started;
    started.pid = 4242;
    started.errorFd = 5;
    started.heldSignals = {15, 17, 10};
    started.dataFile = "/tmp/data";
    started.masterPPDPath = "/etc/cups/ppd/q.ppd";
    // The line breaks and quotes in the PPD texts, and the line breaks in launch, let the round
    // trip show that a field's content is not taken for the record's own structure.
    started.masterPPDText = "*PPD-Adobe: \"4.3\"\n*NickName: \"Queue\"\n";
    started.jobPPDPath = "/tmp/job.ppd";
    started.jobPPDText = "*PPD-Adobe: \"4.3\"\n*DefaultMediaType: Plain\n";
    started.launch = "/usr/lib/cups/filter/pdftoraster\nq\n";
    started.ringAtScheduler = "{inner=150 outer=600}";
    return started;
}

// A record written parses to the same fields, the queue's PPD bytes among
// them (the driver takes them for the file).
TEST(StartedRasterizerRecord, WrittenRecordParsesToTheSameFields)
{
    StartedRasterizer const sample = Sample();
    std::string error;
    std::optional<StartedRasterizer> const parsed = ParseStartedRasterizer(WriteStartedRasterizer(sample), error);
    // Ends the test on a refusal, since the comparisons below dereference parsed.
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->pid, sample.pid);
    EXPECT_EQ(parsed->errorFd, sample.errorFd);
    EXPECT_EQ(parsed->heldSignals, sample.heldSignals);
    EXPECT_EQ(parsed->dataFile, sample.dataFile);
    EXPECT_EQ(parsed->masterPPDPath, sample.masterPPDPath);
    EXPECT_EQ(parsed->masterPPDText, sample.masterPPDText);
    EXPECT_EQ(parsed->jobPPDPath, sample.jobPPDPath);
    EXPECT_EQ(parsed->jobPPDText, sample.jobPPDText);
    EXPECT_EQ(parsed->launch, sample.launch);
    EXPECT_EQ(parsed->ringAtScheduler, sample.ringAtScheduler);
}

// Records that are not whole, or whose PPD bytes are past what a PPD can be
// or come without the file they stand for, are refused with a reason.
TEST(StartedRasterizerRecord, RefusesBrokenRecordsWithAReason)
{
    std::string const whole = WriteStartedRasterizer(Sample());
    StartedRasterizer huge = Sample();
    // One byte over the limit, the smallest size that has to be refused.
    huge.masterPPDText.assign(kMaxStartedRasterizerPPDBytes + 1, 'x');
    StartedRasterizer pathless = Sample();
    pathless.masterPPDPath.clear();
    std::string longer = whole;
    // For the sample this is "mastertext 37"; the 99999 put in its place claims far more bytes
    // than follow. If the writer's wording changes, the assertion fails before replace is given
    // npos.
    std::string const length = "mastertext " + std::to_string(Sample().masterPPDText.size()) + "\n";
    ASSERT_NE(longer.find(length), std::string::npos);
    longer.replace(longer.find(length), length.size(), "mastertext 99999\n");
    struct Case {
        char const* name;
        std::string bytes;
    } const cases[] = {
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"without its last newline", whole.substr(0, whole.size() - 1)},
        {"a text longer than the record", longer},
        {"trailing bytes", whole + "x"},
        {"a queue PPD past a PPD's size", WriteStartedRasterizer(huge)},
        {"a queue PPD's bytes without its path", WriteStartedRasterizer(pathless)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so that an earlier reason cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(ParseStartedRasterizer(c.bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
