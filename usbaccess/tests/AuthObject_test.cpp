// Authentication objects: keys by type, replaced and read back, and the
// key regions that a child process does not inherit.
#include "AuthObject.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace si {
namespace {

TEST(AuthObject, KeysReplacedAndReadBack) {
  AuthObject* object = AuthObject::Create();
  ASSERT_TRUE(object);
  const std::string first = "first key", second = "12345";
  ASSERT_EQ(object->AddKey(3, reinterpret_cast<const std::uint8_t*>(first.data()), first.size()), kAuthOK);
  ASSERT_EQ(object->AddKey(3, reinterpret_cast<const std::uint8_t*>(second.data()), second.size()), kAuthOK);
  std::uint32_t length = 0;
  ASSERT_EQ(object->GetKey(3, nullptr, &length), kAuthOK);
  EXPECT_EQ(length, 5u);
  std::vector<std::uint8_t> buffer(4);
  length = 4;  // one byte too short
  EXPECT_EQ(object->GetKey(3, buffer.data(), &length), kAuthBadArgument);
  EXPECT_EQ(length, 4u);
  buffer.resize(16);
  length = 16;
  ASSERT_EQ(object->GetKey(3, buffer.data(), &length), kAuthOK);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), second);
  EXPECT_EQ(object->GetKey(2, buffer.data(), &length), kAuthBadArgument);  // no key of that type

  // Lengths with and without a whole word come back unchanged.
  for (const std::string key : {"abc", "abcde", "abcdefgh", "x"}) {
    ASSERT_EQ(object->AddKey(0, reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), kAuthOK);
    length = 16;
    ASSERT_EQ(object->GetKey(0, buffer.data(), &length), kAuthOK);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), key);
  }
  ASSERT_EQ(object->Retain(), kAuthOK);
  ASSERT_EQ(object->Release(), kAuthOK);
  length = 16;
  EXPECT_EQ(object->GetKey(3, buffer.data(), &length), kAuthOK);  // still alive after one release
  EXPECT_EQ(object->Release(), kAuthOK);
}

TEST(AuthObject, KeysAreStoredScrambled) {
  const std::string key = "plain text key";
  std::vector<std::uint8_t> region(key.size());
  ScrambleKeyBytes(0x1234, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), region.data());
  EXPECT_NE(std::string(region.begin(), region.end()), key);
  ScrambleKeyBytes(0x1234, region.data(), region.size(), region.data());
  EXPECT_EQ(std::string(region.begin(), region.end()), key);
}

TEST(AuthObject, ChildProcessDoesNotInheritTheRegion) {
  std::uint8_t* region = AllocateProtectedRegion(64);
  ASSERT_TRUE(region);
  region[0] = 42;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    unsigned char resident = 0;
    // ENOMEM: nothing is mapped there in the child.
    int mapped = mincore(region, 64, &resident) == 0 || errno != ENOMEM;
    _exit(mapped ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child can see the key's region";
  auto* key = new AuthKey{0, 0, 64, 64, region};
  WipeProtectedRegion(key);
}

}  // namespace
}  // namespace si
