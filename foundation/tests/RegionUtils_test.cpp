// RegionUtils: locale identifiers to region names.
#include <trvutils/RegionUtils.h>

#include <gtest/gtest.h>

namespace {

using trvutils::AQVString;
using trvutils::RegionUtils;

TEST(RegionUtils, RegionOfALocaleIdentifier)
{
    // A further part after the region is accepted, as in en_US_POSIX, but letter case and a
    // trailing space matter. A language alone, an empty text and pairs without their own entry,
    // such as fr_FR, all give Europe-other.
    struct Case {
        char const* locale;
        char const* region;
    } const cases[] = {
        {"en_US", "US-English"},   {"en_US_POSIX", "US-English"}, {"fr_CA", "Canada-French"},
        {"en_IN", "Intl-English"}, {"ja_JP", "Japan-Japanese"},   {"pt_BR", "Brazil-Portugus"},
        {"fr_FR", "Europe-other"}, {"EN_us", "Europe-other"},     {"en", "Europe-other"},
        {"", "Europe-other"},      {"en_US ", "Europe-other"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_STREQ(RegionUtils::GetRegionNameForLocaleID(AQVString(c.locale)).GetUTF8String(), c.region);
    }
}

TEST(RegionUtils, PossibleRegionNames)
{
    char const* const expected[] = {"US-English",     "Canada-French",   "Intl-English",
                                    "Japan-Japanese", "Brazil-Portugus", "Europe-other"};
    std::vector<AQVString> const& names = RegionUtils::GetPossibleRegionNames();
    // Stops the test on another size, because the loop below uses the same index for the six
    // expected names.
    ASSERT_EQ(names.size(), 6u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(names[i].GetUTF8String(), expected[i]);
    // Both calls return the same vector object, not a new one with equal contents.
    EXPECT_EQ(&names, &RegionUtils::GetPossibleRegionNames());
}

}  // namespace
