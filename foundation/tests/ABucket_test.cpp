/*
 * Checks a bucket that stores values of differing types under text keys. Find and FindNoThrow must
 * name exactly the stored type, so the integer literals carry their suffixes. A missing key and a
 * wrong type are separate failures: Find raises a different exception for each, while FindNoThrow
 * answers false for both.
 */
#include <trvutils/ABucket.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using trvutils::AQVNotFoundException;

TEST(Bucket, AddKeepsTheOldValueSetReplacesIt)
{
    ABucket bucket;
    bucket.Add("band height", 5ULL);
    bucket.Add("band height", 10ULL);
    EXPECT_EQ(bucket.Find<unsigned long long>("band height"), 5ULL);
    bucket.Set("band height", 10ULL);
    EXPECT_EQ(bucket.Find<unsigned long long>("band height"), 10ULL);
    // Set may change the type as well.
    bucket.Set("band height", true);
    EXPECT_TRUE(bucket.Find<bool>("band height"));
}

TEST(Bucket, FailuresCarryTheirExactTexts)
{
    ABucket bucket;
    bucket.Set("PageProgress", 12.5f);
    bucket.Set("Count", 3);
    try {
        bucket.Find<unsigned long long>("PageNumber");
        FAIL() << "no exception";
    } catch (AQVNotFoundException const& e) {
        // rfind with position 0 tests for a prefix, so the message may go on after this text.
        EXPECT_EQ(std::string(e.what()).rfind("ABucket::Find<T>: specified key \"PageNumber\" not found", 0), 0u)
            << e.what();
    }
    try {
        bucket.Find<unsigned long long>("Count");  // stored as int: no conversion
        FAIL() << "no exception";
    } catch (boost::bad_any_cast const& e) {
        EXPECT_STREQ(e.what(), "boost::bad_any_cast: failed conversion using boost::any_cast");
    }
    EXPECT_FLOAT_EQ(bucket.Find<float>("PageProgress"), 12.5f);
}

TEST(Bucket, FindNoThrowLeavesTheOutputAloneOnEitherFailure)
{
    ABucket bucket;
    bucket.Set("PageProgress", 12.5f);
    unsigned long long out = 77;
    // The key exists here but holds a float; the next line covers a key that is absent.
    EXPECT_FALSE(bucket.FindNoThrow("PageProgress", out));
    EXPECT_FALSE(bucket.FindNoThrow("Absent", out));
    EXPECT_EQ(out, 77u);
    float progress = 0;
    EXPECT_TRUE(bucket.FindNoThrow("PageProgress", progress));
    EXPECT_FLOAT_EQ(progress, 12.5f);
}

TEST(Bucket, CopiesAreIndependentRemoveAndSwap)
{
    ABucket bucket;
    bucket.Set("band width", 100ULL);
    ABucket copy = bucket;
    copy.Set("band width", 200ULL);
    EXPECT_EQ(bucket.Find<unsigned long long>("band width"), 100ULL);
    ABucket assigned;
    assigned = copy;
    // Changing the source after the assignment shows that assigned holds its own 200.
    copy.Set("band width", 300ULL);
    EXPECT_EQ(assigned.Find<unsigned long long>("band width"), 200ULL);

    // Remove answers how many entries went away, so removing the same key twice gives 1 and then
    // 0.
    EXPECT_EQ(bucket.Remove("absent"), 0u);
    EXPECT_EQ(copy.Remove("band width"), 1u);
    EXPECT_EQ(copy.Remove("band width"), 0u);

    // At this point copy is empty and bucket still holds 100, so after the swap the value must be
    // found in copy alone.
    bucket.Swap(copy);
    unsigned long long out = 0;
    EXPECT_FALSE(bucket.FindNoThrow("band width", out));
    EXPECT_EQ(copy.Find<unsigned long long>("band width"), 100ULL);
}

}  // namespace
