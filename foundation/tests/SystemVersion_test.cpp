// GetSystemVersion and SetSystemVersion through QV_CURRENT_SYSTEM_VERSION.
#include <trvutils/SystemVersion.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using trvutils::AQVString;
using trvutils::GetSystemVersion;
using trvutils::SetSystemVersion;

TEST(SystemVersion, VersionTextsAsNumbers)
{
    // Without its dots the text is filled up with zeros to four hexadecimal digits: 10.6 gives
    // 0x1060. A third part above 9 has only one digit and becomes 9, so 10.4.11 gives 0x1049.
    // Texts of other forms give 0x1030.
    struct Case {
        char const* text;
        unsigned long long version;
    } const cases[] = {
        {"10.6", 0x1060},     {"10.5.8", 0x1058}, {"10.4.11", 0x1049}, {"10.6.10", 0x1069},
        {"10.6.8.1", 0x1069}, {"10.6.8", 0x1068}, {"10", 0x1030},      {"10.4.1.1.2", 0x1030},
        {"ab", 0x1030},       {"abc", 0xABC0},  // four characters are read as hexadecimal,
        {"10.x9", 0x10},      {"zz.zz", 0},     // up to the first other character
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SetSystemVersion(AQVString(c.text)), c.version);
        // Setting the version also writes the variable, with the text unchanged.
        EXPECT_STREQ(std::getenv("QV_CURRENT_SYSTEM_VERSION"), c.text);
        EXPECT_EQ(GetSystemVersion(), c.version);
    }
}

TEST(SystemVersion, EmptyTextChangesNothing)
{
    // Version and variable belong to the whole process, so the test first sets a known state.
    ASSERT_EQ(SetSystemVersion(AQVString("10.4")), 0x1040u);
    // The 0 only reports that nothing was set; the stored version stays 0x1040.
    EXPECT_EQ(SetSystemVersion(AQVString()), 0u);
    EXPECT_STREQ(std::getenv("QV_CURRENT_SYSTEM_VERSION"), "10.4");
    EXPECT_EQ(GetSystemVersion(), 0x1040u);
    EXPECT_EQ(GetSystemVersion(), 0x1040u);
}

}  // namespace
