// The vendor folder reaches the filter path CUPS runs: only one safe folder
// name from the environment is taken.
#include "VendorFolderName.h"

#include <testsupport/QVText.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using PPDGeneration::VendorFolderName;
using testsupport::Text;

// Each case prepares the variable, calls VendorFolderName with the fallback "Varnholt", and checks
// both the answer and whether the message was printed.
TEST(VendorFolderName, TakesOnlyOneSafeComponent)
{
    struct Case {
        char const* value;  // null: unset
        char const* expected;
        bool reported;
    };
    // An unset variable gives the fallback silently; a set but empty one gives the same name with
    // the message.
    Case const cases[] = {
        {nullptr, "Varnholt", false},   {"Acme", "Acme", false},         {"Acme Disc", "Acme Disc", false},
        {"", "Varnholt", true},         {".", "Varnholt", true},         {"..", "Varnholt", true},
        {"a/b", "Varnholt", true},      {"../../tmp", "Varnholt", true}, {"tab\there", "Varnholt", true},
        {"\xff\xfe", "Varnholt", true},
    };
    for (Case const& c : cases) {
        if (c.value != nullptr) {
            setenv("TRV_VENDOR_NAME", c.value, 1);
        } else {
            unsetenv("TRV_VENDOR_NAME");
        }
        // The capture starts before the call and ends before the checks, so `said` holds only what
        // this case wrote.
        testing::internal::CaptureStderr();
        std::string const name = Text(VendorFolderName(trvutils::AQVString("Varnholt")));
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(name, c.expected) << (c.value != nullptr ? c.value : "(unset)");
        EXPECT_EQ(said.find("TRV_VENDOR_NAME is not a single folder name") != std::string::npos, c.reported) << said;
    }
    // The environment belongs to the whole process, so the last value must not reach other tests.
    unsetenv("TRV_VENDOR_NAME");
}

}  // namespace
