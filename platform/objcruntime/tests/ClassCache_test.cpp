// The class cache: a later class replaces an earlier one under set(), the
// first one stays under add(), and a key never cached answers none.
#include <objcruntime/ClassCache.h>

#include <gtest/gtest.h>

namespace {

TEST(ClassCache, SetReplacesAddKeepsTheFirst) {
  objc::ClassCache cache;
  auto first = reinterpret_cast<objc::Class>(0x10);
  auto second = reinterpret_cast<objc::Class>(0x20);
  EXPECT_EQ(cache.find("k"), nullptr);
  cache.add("k", first);
  cache.add("k", second);
  EXPECT_EQ(cache.find("k"), first);
  cache.set("k", second);
  EXPECT_EQ(cache.find("k"), second);
  EXPECT_EQ(cache.find("other"), nullptr);
}

}  // namespace
