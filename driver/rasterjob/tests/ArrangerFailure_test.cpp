// The page arranger's reason read back from the job's printer-state message.
#include <rasterjob/ArrangerFailure.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArrangerFailure, ReasonWithoutTheSpoolFile)
{
    struct Case {
        char const* message;
        char const* reason;
    };
    Case const cases[] = {
        {"loadFilename failed: /var/spool/cups/d00012-001: invalid password", "invalid password"},
        {"loadFilename failed: /s/d00001-001: unable to find trailer dictionary while recovering damaged file",
         "unable to find trailer dictionary while recovering damaged file"},
        {"loadFilename failed: no file named", "no file named"},
        {"loadFilename failed: /s/d1: a: b \n", "a: b"},
        {"/s/d00001-001: file is damaged", ""},
        {"Printing page 1, 100%", ""},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ArrangerReason(c.message), c.reason) << c.message;
    EXPECT_EQ(ArrangerReason("loadFilename failed: /s: " + std::string(5000, 'x')).size(), 300u);
}

TEST(ArrangerFailure, WaitsUntilTheSchedulerHoldsTheReason)
{
    int asked = 0;
    auto late = [&asked] {
        return ++asked < 3 ? std::string("Printing") : std::string("loadFilename failed: /s/d1: invalid password");
    };
    EXPECT_EQ(WaitForArrangerReason(late, 5000), "invalid password");
    EXPECT_EQ(asked, 3);
    asked = 0;
    auto never = [&asked] {
        ++asked;
        return std::string("Printing");
    };
    EXPECT_EQ(WaitForArrangerReason(never, 300), "");
    EXPECT_GE(asked, 2);
}

}  // namespace
