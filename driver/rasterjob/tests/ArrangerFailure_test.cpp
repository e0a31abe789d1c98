// The page arranger's reason read back from the job's printer-state message.
#include <rasterjob/ArrangerFailure.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

TEST(ArrangerFailure, ReasonWithoutTheSpoolFile)
{
    struct Case {
        char const* message;
        char const* reason;
    };
    // Only the path is cut off, so "a: b" keeps its own colon while the trailing blank and newline
    // go. Text without a path is kept whole, and a message that does not start with the failure
    // words gives an empty reason.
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
    // A long reason is cut to 300 bytes.
    EXPECT_EQ(ArrangerReason("loadFilename failed: /s: " + std::string(5000, 'x')).size(), 300u);
}

TEST(ArrangerFailure, WaitsUntilTheSchedulerHoldsTheReason)
{
    int asked = 0;
    auto late = [&asked]() -> std::optional<std::string> {
        // The third answer holds the reason, so exactly three questions show that the wait ends as
        // soon as it is found.
        return ++asked < 3 ? "Printing" : "loadFilename failed: /s/d1: invalid password";
    };
    EXPECT_EQ(WaitForArrangerReason(late, 5000, 5000), "invalid password");
    EXPECT_EQ(asked, 3);
    asked = 0;
    auto never = [&asked]() -> std::optional<std::string> {
        ++asked;
        return "Printing";
    };
    // Answers come but carry no reason, so the 300 ms least wait applies instead of the 5000 ms
    // most.
    EXPECT_EQ(WaitForArrangerReason(never, 300, 5000), "");
    EXPECT_GE(asked, 2);
}

// A busy scheduler: the wait is over only once it has answered twice, and
// its answer after the least wait still counts; one that never answers ends
// the wait at the most.
TEST(ArrangerFailure, CountsOnlyTheSchedulersAnswers)
{
    int asked = 0;
    auto busy = [&asked]() -> std::optional<std::string> {
        ++asked;
        if (asked < 6)
            return std::nullopt;
        // Five questions go unanswered, the sixth gets an answer without a reason and the seventh
        // gets the reason. Even if 100 ms have long passed by the sixth, one more question must
        // follow.
        return asked < 7 ? "Printing" : "loadFilename failed: /s/d1: invalid password";
    };
    EXPECT_EQ(WaitForArrangerReason(busy, 100, 5000), "invalid password");
    EXPECT_EQ(asked, 7);
    asked = 0;
    auto silent = [&asked]() -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    };
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForArrangerReason(silent, 100, 600), "");
    // Without a single answer, the least wait of 100 ms must not end it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_GE(asked, 5);
}

}  // namespace
