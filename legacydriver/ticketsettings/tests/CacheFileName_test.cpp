// Which model names may name a cache file.
#include <ticketsettings/APDEManager.h>

#include <gtest/gtest.h>

using namespace classic;

// Checks that a model name gains the .jobsettings suffix to become its cache file name, while an
// empty name, "." or "..", and names with a slash or control character give an empty string.
TEST(JobSettingsCacheFileName, OnlySafeFileNames)
{
    struct Case {
        char const* model;
        char const* file;
    } const cases[] = {
        {"Varnholt_Quenby", "Varnholt_Quenby.jobsettings"},
        {"My Printer", "My Printer.jobsettings"},
        {"..x", "..x.jobsettings"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../etc/x", ""},
        {"a/b", ""},
        {"tab\there", ""},
        {"line\nfeed", ""},
        {"del\x7f", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(JobSettingsCacheFileName(AQVString(c.model)), c.file) << c.model;
}
