// The English texts of optimisation values: the library's names by
// position, decimal text for a number without a row, and the cast errors.
#include <repository/AGenerator.h>

#include <legacyutility/SettingEnums.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using classic::ASettingValue;
using classic::OptimizationOptions;

// A null UTF-8 pointer becomes "", because building a std::string from null is undefined; a
// missing text then fails the comparison.
std::string UserText(classic::AQVString const& text)
{
    return text.GetUTF8String() != nullptr ? text.GetUTF8String() : "";
}

TEST(OptimizationToUserString, NamesByPositionAndNumbersWithoutARow)
{
    // The highest index with a name, so last + 1 is the first number expected as decimal text. The
    // fixed 12 below holds only while the table has at most 12 names.
    std::int32_t const last = static_cast<std::int32_t>(classic::kOptimizationOptionsStringCount) - 1;
    struct Row {
        std::int32_t number;
        std::string text;
    } const rows[] = {
        {0, classic::kOptimizationOptionsStrings[0].text},
        {last, classic::kOptimizationOptionsStrings[last].text},
        {last + 1, std::to_string(last + 1)},
        {12, "12"},
        {-1, "-1"},
        {INT32_MIN, std::to_string(INT32_MIN)},
    };
    // Checked against a literal, since the first two rows take their expected text from the table
    // itself.
    EXPECT_EQ(UserText(PPD::OptimizationToUserString(ASettingValue(classic::kOptimizeAutomatic))), "Automatic");
    for (Row const& row : rows)
        EXPECT_EQ(UserText(PPD::OptimizationToUserString(ASettingValue(static_cast<OptimizationOptions>(row.number)))),
                  row.text)
            << row.number;
}

TEST(OptimizationToUserString, EmptyOrOtherValuesRaise)
{
    // FAIL() returns from the test without throwing, so the catch below cannot swallow it.
    try {
        PPD::OptimizationToUserString(ASettingValue());
        FAIL() << "an empty value gave a text";
    } catch (std::exception const& error) {
        // Searching backwards from position 0 can match only there, making this a prefix test: 0
        // on a match, npos otherwise.
        EXPECT_EQ(std::string(error.what()).rfind("Attempting to apply variant_cast to an empty variant", 0), 0u)
            << error.what();
    }
    // A plain number is not an optimisation value.
    EXPECT_ANY_THROW(PPD::OptimizationToUserString(ASettingValue(2)));
}

}  // namespace
