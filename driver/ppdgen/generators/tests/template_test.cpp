// Templates filled with the argument lists the generators pass: two
// integers (diameters, resolutions), three (colour models), two texts
// (option and choice keywords), four real numbers (custom page sizes).
#include <ppdgen/PPDTemplate.h>

#include <testsupport/QVText.h>

#include <gtest/gtest.h>

namespace {

using namespace PPDGeneration;
using testsupport::Text;

// Feeds format strings and typed argument lists to the template formatter and checks either the
// finished text or a refusal. The lists live at namespace scope because the table rows hold only
// pointers to them. One test covers the formatter that reports failure to its caller, the other
// the variant that returns the template itself and writes a message to stderr.
std::vector<TemplateArgument> const kTwoIntegers = {TemplateArgument::Integer(240), TemplateArgument::Integer(1180)};
std::vector<TemplateArgument> const kTwoTexts = {TemplateArgument::Text(AQVString("MediaType")),
                                                 TemplateArgument::Text(AQVString("Glossy"))};
std::vector<TemplateArgument> const kFourReals = {TemplateArgument::Real(12), TemplateArgument::Real(14.006),
                                                  TemplateArgument::Real(-16.5), TemplateArgument::Real(10)};
std::vector<TemplateArgument> const kHugeReal = {TemplateArgument::Real(1e300)};

struct Case {
    char const* format;
    std::vector<TemplateArgument> const* arguments;
    char const* expected;  // null: refused
};

TEST(Template, FillsOnlyWhatTheArgumentsSupply)
{
    // A template may use fewer arguments than supplied, as "%05d" takes only 240 and gives 00240,
    // but not more: a third "%d" on two integers is refused. The conversion must also fit the
    // argument's type, so "%d" fails on texts and reals, and "%.2f" fails on integers. With
    // "%.2f", 14.006 rounds to 14.01. The value 1e300 would need 301 digits before the point and
    // is refused.
    Case const cases[] = {
        {"%d_%d", &kTwoIntegers, "240_1180"},
        {"%i-%ld-%%", &kTwoIntegers, "240-1180-%"},
        {"%05d", &kTwoIntegers, "00240"},
        {"Diameters", &kTwoIntegers, "Diameters"},
        {"", &kTwoIntegers, ""},
        {"%@.%@", &kTwoTexts, "MediaType.Glossy"},
        {"100%%", &kTwoTexts, "100%"},
        {"%d_%d_%d", &kTwoIntegers, nullptr},
        {"%s", &kTwoIntegers, nullptr},
        {"%n", &kTwoIntegers, nullptr},
        {"%@", &kTwoIntegers, nullptr},
        {"%d", &kTwoTexts, nullptr},
        {"%x", &kTwoIntegers, nullptr},
        {"%1$d", &kTwoIntegers, nullptr},
        {"%*d", &kTwoIntegers, nullptr},
        {"%9999d", &kTwoIntegers, nullptr},
        {"%.9999d", &kTwoIntegers, nullptr},
        {"%lld%lld", &kTwoIntegers, "2401180"},
        {"%llld", &kTwoIntegers, nullptr},
        {"%-5@", &kTwoTexts, nullptr},
        {"tail %", &kTwoIntegers, nullptr},
        {"%.2f %.2f %.2f %.2f", &kFourReals, "12.00 14.01 -16.50 10.00"},
        {"%f", &kFourReals, "12.000000"},
        {"%8.1f|", &kFourReals, "    12.0|"},
        {"%d", &kFourReals, nullptr},
        {"%.2f", &kTwoIntegers, nullptr},
        {"%lf", &kFourReals, nullptr},
        {"%e", &kFourReals, nullptr},
        {"%.2f", &kHugeReal, nullptr},
    };
    for (Case const& c : cases) {
        // The preset value shows that a refusal leaves the output argument untouched.
        AQVString out("unchanged");
        std::string why;
        bool const filled = FormatTemplate(AQVString(c.format), *c.arguments, out, &why);
        if (c.expected != nullptr) {
            EXPECT_TRUE(filled) << c.format << ": " << why;
            EXPECT_EQ(Text(out), c.expected) << c.format;
        } else {
            EXPECT_FALSE(filled) << c.format;
            EXPECT_EQ(Text(out), "unchanged") << c.format;
            EXPECT_FALSE(why.empty()) << c.format;
        }
    }
}

TEST(Template, RefusedTemplateIsKeptAndReported)
{
    testing::internal::CaptureStderr();
    AQVString const kept = FormatTemplateOrKeep(AQVString("%s_%d"), kTwoIntegers, "clipping code");
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(kept), "%s_%d");
    EXPECT_NE(said.find("clipping code \"%s_%d\" is left unformatted"), std::string::npos) << said;
    // The first line break is the last character, so the report is exactly one line.
    EXPECT_EQ(said.find('\n'), said.size() - 1);
}

}  // namespace
