/*
 * Checks that a command section list returns its bytes in the order they were appended, whether
 * gathered in one copy or walked section by section, and that buffers and sections are shared
 * rather than duplicated. Gathered and Walked read the same list in these two ways so that their
 * results can be compared.
 */
#include <render/ACommandSectionList.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Gathered(ACommandSectionList const& list)
{
    std::string bytes(list.GetTotalBytes(), '\0');
    list.CopyTo(bytes.data());
    return bytes;
}

// Takes the list by value and rewinds it first, so that the walk begins at the first section.
std::string Walked(ACommandSectionList list)
{
    std::string bytes;
    unsigned char const* data = nullptr;
    std::uint64_t size = 0;
    list.Rewind();
    while (list.NextSection(data, size))
        bytes.append(reinterpret_cast<char const*>(data), size);
    return bytes;
}

TEST(CommandSectionList, GathersAndWalksTheSectionsInOrder)
{
    static char const kept[] = "kept";
    ACommandSectionList list;
    list.Append(trvutils::ABuffer("abc", 3));
    list.Append(trvutils::ABuffer());
    list.AppendBytes("defgh", 5);
    list.AppendBytes(nullptr, 4);
    list.AppendNonOwning(kept, 4);
    list.AppendNonOwning(kept, 0);
    // The empty buffer, the null pointer and the zero size add nothing, which leaves 3 + 5 + 4
    // bytes in three sections.
    EXPECT_EQ(list.GetTotalBytes(), 12U);
    EXPECT_EQ(list.GetSectionCount(), 3U);
    EXPECT_EQ(Gathered(list), "abcdefghkept");
    EXPECT_EQ(Walked(list), "abcdefghkept");
}

TEST(CommandSectionList, AppendSharesTheBufferAndCopiesShareTheSections)
{
    trvutils::ABuffer bytes("xyz", 3);
    ACommandSectionList list;
    list.Append(bytes);
    EXPECT_EQ(bytes.use_count(), 2);
    {
        ACommandSectionList copy(list);
        // The count stays at 2 because the copy shares the list's sections as a whole instead of
        // taking its own reference to each buffer.
        EXPECT_EQ(bytes.use_count(), 2);
        // Clearing one list must let go of the shared sections without emptying them, or the copy
        // would lose its bytes.
        list.Clear();
        EXPECT_EQ(list.GetTotalBytes(), 0U);
        EXPECT_EQ(Gathered(copy), "xyz");
    }
    // The copy was the last holder besides the test itself, so its end releases the buffer.
    EXPECT_EQ(bytes.use_count(), 1);
}

TEST(CommandSectionList, NextSectionAfterTheLastLeavesItsOutputsAlone)
{
    ACommandSectionList list;
    list.AppendBytes("ab", 2);
    list.Rewind();
    unsigned char const* data = nullptr;
    std::uint64_t size = 0;
    ASSERT_TRUE(list.NextSection(data, size));
    unsigned char const* const last = data;
    EXPECT_FALSE(list.NextSection(data, size));
    EXPECT_EQ(data, last);
    EXPECT_EQ(size, 2U);
}

}  // namespace
