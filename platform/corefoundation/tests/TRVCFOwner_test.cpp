// The owner's retain counts: each owner holds exactly one reference, taken
// where the code says so (adopted or retained), and gives it back once.
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A string of the test's own (one reference the test holds) and its count.
struct Held {
  explicit Held(const char* text) : raw(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)) {}
  ~Held() { CFRelease(raw); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  CFStringRef raw;
  CFIndex count() const { return CFGetRetainCount(raw); }
};

TEST(TRVCFOwner, AdoptsAndRetainsAsSpelled) {
  Held s("one");
  {
    CFRetain(s.raw);  // a new reference for the owner to adopt
    TRVCFOwner<CFStringRef> adopted(s.raw);
    EXPECT_EQ(s.count(), 2);
    auto retained = TRVCFOwner<CFStringRef>::Retained(s.raw);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(adopted.get(), s.raw);
    EXPECT_EQ(static_cast<CFStringRef>(retained), s.raw);
  }
  EXPECT_EQ(s.count(), 1);
  EXPECT_EQ(TRVCFOwner<CFStringRef>::Retained(nullptr).get(), nullptr);
}

TEST(TRVCFOwner, CopyRetainsMoveHandsOver) {
  Held s("one");
  {
    auto first = TRVCFOwner<CFStringRef>::Retained(s.raw);
    TRVCFOwner<CFStringRef> copy(first);
    EXPECT_EQ(s.count(), 3);
    TRVCFOwner<CFStringRef> moved(std::move(copy));
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(s.count(), 3);

    TRVCFOwner<CFStringRef> assigned;
    assigned = first;  // copy assignment: one more
    EXPECT_EQ(s.count(), 4);
    assigned = first;  // the same reference again: unchanged
    EXPECT_EQ(s.count(), 4);
    const TRVCFOwner<CFStringRef>& itself = assigned;
    assigned = itself;  // to itself: unchanged
    EXPECT_EQ(s.count(), 4);
    assigned = std::move(moved);  // the held one goes, the moved one comes
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(moved.get(), nullptr);
    assigned = nullptr;
    EXPECT_EQ(s.count(), 2);

    std::vector<TRVCFOwner<CFStringRef>> many(3, first);  // copies in a container
    EXPECT_EQ(s.count(), 5);
    many.reserve(100);  // moved, not copied, as the storage grows
    EXPECT_EQ(s.count(), 5);
  }
  EXPECT_EQ(s.count(), 1);
}

TEST(TRVCFOwner, ResetReleaseAndOut) {
  Held s("one");
  Held other("other");
  {
    auto owner = TRVCFOwner<CFStringRef>::Retained(s.raw);
    CFRetain(other.raw);
    owner.reset(other.raw);  // releases the held one, adopts the new one
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(other.count(), 2);

    CFStringRef given = owner.release();  // the caller owns it now
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(other.count(), 2);
    CFRelease(given);

    owner = TRVCFOwner<CFStringRef>::Retained(s.raw);
    CFStringRef* slot = owner.out();  // releases, and lends an empty slot
    EXPECT_EQ(s.count(), 1);
    ASSERT_EQ(*slot, nullptr);
    CFRetain(other.raw);
    *slot = other.raw;  // as a function that hands back a new reference
    EXPECT_EQ(owner.get(), other.raw);
    owner.reset();
    EXPECT_EQ(other.count(), 1);
  }
  EXPECT_EQ(s.count(), 1);
  EXPECT_EQ(other.count(), 1);
}

}  // namespace
