#include <Tolvast/CCatInfo.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

using tolvast::CatItemLocation;
using tolvast::CCatInfo;

namespace {

// "f:name" for a file, "+name" entering a folder, "-" leaving one.
void Record(CCatInfo* at, int message, void* user) {
  std::string& log = *static_cast<std::string*>(user);
  if (!log.empty()) log += ' ';
  switch (message) {
    case CCatInfo::kWalkFile:
      log += "f:" + at->GetItemName();
      break;
    case CCatInfo::kWalkEnteredFolder:
      log += "+" + at->GetItemName();
      break;
    case CCatInfo::kWalkLeftFolder:
      log += "-";
      break;
  }
}

// a, b, s/c, empty/ and z: items come in name order, not creation order.
struct Tree {
  testsupport::TempFolder dir;
  Tree() {
    testsupport::WriteFile(dir / "z", "");
    testsupport::WriteFile(dir / "s/c", "c");
    testsupport::WriteFile(dir / "b", "bb");
    testsupport::WriteFile(dir / "a", "a");
    testsupport::WriteFile(dir / "empty/.keep", "");
    std::remove((dir / "empty/.keep").c_str());
  }
};

TEST(CCatInfo, WalksInItemOrder) {
  Tree tree;
  struct Row {
    bool into;
    const char* log;
  } rows[] = {
      {true, "f:a f:b +empty - +s f:c - f:z"}, {false, "f:a f:b f:z"},  // subfolders are passed over without a callback
  };
  for (const Row& row : rows) {
    CCatInfo walker(tree.dir.Path(), true, true);
    std::string log;
    EXPECT_EQ(walker.WalkDirectory(Record, &log, row.into), 0);
    EXPECT_EQ(log, row.log);
    EXPECT_EQ(walker.GetDirectoryLevelsDeep(), -1);
  }
}

TEST(CCatInfo, RefusedWalksLeaveTheNextOneFree) {
  Tree tree;
  std::string log;
  CCatInfo onFile(tree.dir.Path(), "a");
  EXPECT_FALSE(onFile.ItemIsAFolder());
  EXPECT_EQ(onFile.WalkDirectory(Record, &log, true), -1);
  CCatInfo unread(tree.dir.Path());  // nothing read yet: no folder to walk
  EXPECT_EQ(unread.WalkDirectory(Record, &log, true), -1);

  // A walk inside a walk, even of another walker, is refused.
  struct Nested {
    std::string folder;
    int inner = 1;
  } nested{tree.dir.Path()};
  CCatInfo outer(tree.dir.Path(), true, true);
  EXPECT_EQ(outer.WalkDirectory(
                [](CCatInfo*, int, void* user) {
                  auto* n = static_cast<Nested*>(user);
                  CCatInfo inner(n->folder, true, true);
                  n->inner = inner.WalkDirectory([](CCatInfo*, int, void*) {}, nullptr, false);
                },
                &nested, false),
            0);
  EXPECT_EQ(nested.inner, -1);

  // A callback that throws ends the walk with -1, and the next walk runs.
  CCatInfo throwing(tree.dir.Path(), true, true);
  EXPECT_EQ(throwing.WalkDirectory([](CCatInfo*, int, void*) { throw std::runtime_error("stop"); }, nullptr, true), -1);
  CCatInfo again(tree.dir.Path(), true, true);
  EXPECT_EQ(again.WalkDirectory(Record, &log, false), 0);
  EXPECT_EQ(log, "f:a f:b f:z");
}

TEST(CCatInfo, ReadsItemsByNumberAndNameAndMakesSubfolders) {
  Tree tree;
  CCatInfo walker(tree.dir.Path());
  ASSERT_TRUE(walker.FindFirstItem());
  EXPECT_EQ(walker.GetItemName(), "a");
  ASSERT_TRUE(walker.FindNextItem());
  EXPECT_EQ(walker.GetItemName(), "b");
  EXPECT_EQ(walker.GetDataForkLogicalSize(), 2);
  EXPECT_EQ(walker.GetNumItemsInDir(), -1);  // a file
  ASSERT_TRUE(walker.FindNthItem(4));
  EXPECT_EQ(walker.GetItemName(), "s");
  EXPECT_TRUE(walker.ItemIsAFolder());
  EXPECT_EQ(walker.GetNumItemsInDir(), 1);
  EXPECT_EQ(walker.GetDataForkLogicalSize(), 0);  // folder: no fork
  EXPECT_FALSE(walker.FindNthItem(6));
  EXPECT_FALSE(walker.FindItemByName(nullptr));
  EXPECT_FALSE(walker.FindItemByName("../a"));  // names never leave the folder
  EXPECT_TRUE(walker.FindItemByName("z"));

  EXPECT_EQ(walker.SetToSubFolder("a", false), -120);  // a file
  EXPECT_EQ(walker.SetToSubFolder("new", false), -43);
  EXPECT_EQ(walker.SetToSubFolder("new", true), 0);
  EXPECT_EQ(walker.GetFolder(), tree.dir / "new");
  EXPECT_TRUE(testsupport::PathExists(tree.dir / "new"));
  EXPECT_FALSE(walker.FindFirstItem());  // empty
}

TEST(CCatInfo, AnswersItemAttributesFromTheFileSystem) {
  Tree tree;
  testsupport::WriteFile(tree.dir / ".hidden", "h");
  testsupport::WriteFile(tree.dir / "locked", "l");
  ASSERT_EQ(::chmod((tree.dir / "locked").c_str(), 0444), 0);
  std::int64_t before = ::time(nullptr);
  testsupport::WriteFile(tree.dir / "new", std::string(5000, 'n'));
  struct stat folderInfo {
  }, fileInfo{};
  ASSERT_EQ(::stat(tree.dir.Path().c_str(), &folderInfo), 0);
  ASSERT_EQ(::stat((tree.dir / "new").c_str(), &fileInfo), 0);

  CCatInfo walker(tree.dir.Path());
  ASSERT_TRUE(walker.FindItemByName("new"));
  EXPECT_EQ(walker.GetItemVRefNum(), static_cast<std::uint64_t>(fileInfo.st_dev));
  EXPECT_EQ(walker.GetItemFileID(), static_cast<std::uint32_t>(fileInfo.st_ino));
  EXPECT_EQ(walker.GetItemParID(), static_cast<std::int32_t>(folderInfo.st_ino));
  EXPECT_EQ(walker.GetDataForkLogicalSize(), 5000);
  EXPECT_GE(walker.GetDataForkPhysicalSize(), 4096);
  EXPECT_EQ(walker.GetRsrcForkLogicalSize() + walker.GetRsrcForkPhysicalSize() + walker.GetItemResourceForkSize(), 0);
  EXPECT_EQ(walker.GetTotalLogicalSize(), 5000);
  EXPECT_EQ(walker.GetTotalPhysicalSize(), walker.GetDataForkPhysicalSize());
  EXPECT_EQ(walker.GetItemDataForkSize(), walker.GetDataForkPhysicalSize());
  EXPECT_EQ(walker.GetItemSize(), walker.GetDataForkPhysicalSize());
  EXPECT_FALSE(walker.IsItemLocked());
  EXPECT_FALSE(walker.IsItemInvisible());
  // The creation date where the file system keeps birth times.
  struct statx birth {};
  if (::statx(AT_FDCWD, (tree.dir / "new").c_str(), 0, STATX_BTIME, &birth) == 0 && (birth.stx_mask & STATX_BTIME)) {
    EXPECT_GE(walker.GetItemCreationDate(), before - 1);
    EXPECT_LE(walker.GetItemCreationDate(), ::time(nullptr) + 1);
  }
  EXPECT_EQ(walker.GetItemBackupDate(), 0);
  CatItemLocation where;
  EXPECT_EQ(walker.GetCurItemFSSpec(where), 0);
  EXPECT_EQ(where.folder + "|" + where.name, tree.dir.Path() + "|new");
  EXPECT_EQ(walker.GetCurItemFSSpec(nullptr), -50);

  ASSERT_TRUE(walker.FindItemByName("locked"));
  EXPECT_TRUE(walker.IsItemLocked());
  ASSERT_TRUE(walker.FindItemByName(".hidden"));
  EXPECT_TRUE(walker.IsItemInvisible());
  ASSERT_TRUE(walker.FindItemByName("s"));  // a folder: no file ID, no forks
  EXPECT_EQ(walker.GetItemFileID(), 0u);
  EXPECT_NE(walker.GetItemDirID(), 0u);
  EXPECT_EQ(walker.GetTotalLogicalSize(), 0);

  // What does not exist here answers none.
  EXPECT_FALSE(walker.IsFileOpen() || walker.IsDataForkOpen() || walker.IsRsrcForkOpen() || walker.IsFolderShared() ||
               walker.IsItemNameLocked() || walker.HasFileCustomIcon() || walker.IsAStationaryFile() ||
               walker.HasFileBundle() || walker.IsAliasFile() || walker.HasFolderCustomIcon() ||
               walker.HasFolderBundle());
  EXPECT_EQ(walker.GetFileType() | walker.GetItemFileType() | walker.GetFileCreatorType() | walker.GetItemCreatorType(),
            0u);
  EXPECT_EQ(walker.GetFileRefNum(), 0);

  // A location positions on its item; no standard folder exists.
  CCatInfo byLocation(CatItemLocation{tree.dir.Path(), "b"});
  EXPECT_EQ(byLocation.GetDataForkLogicalSize(), 2);
  CCatInfo standard(0x70726566u /* preferences */, 0);
  EXPECT_FALSE(standard.FindFirstItem());
  EXPECT_EQ(standard.CallPBGetCatInfo(true), -43);
  // A counted name makes a subfolder like a plain one.
  CCatInfo maker(tree.dir.Path());
  std::array<unsigned char, 256> counted{};
  counted[0] = 3;
  std::memcpy(counted.data() + 1, "sub", 3);
  EXPECT_EQ(maker.SetToSubFolder(counted, true), 0);
  EXPECT_EQ(maker.GetFolder(), tree.dir / "sub");
  // Nothing read: flags false, numbers 0.
  CCatInfo unread(tree.dir.Path());
  EXPECT_FALSE(unread.IsItemLocked() || unread.IsItemInvisible());
  EXPECT_EQ(unread.GetItemVRefNum() + unread.GetItemFileID(), 0u);
  EXPECT_EQ(unread.GetItemCreationDate(), 0);
}

// A name given as a C string positions on that item, whichever item of the
// folder comes first; a missing name reads nothing.
TEST(CCatInfo, StartsOnTheItemNamedByACString) {
  Tree tree;
  const std::string folder = tree.dir.Path();
  struct Row {
    const char* name;
    bool read;
    std::int64_t size;
  } rows[] = {{"b", true, 2}, {"z", true, 0}, {"s", true, 0}, {"missing", false, 0}};
  for (const Row& row : rows) {
    CCatInfo walker(folder, row.name);
    EXPECT_EQ(walker.GetItemName(), row.name);
    EXPECT_EQ(walker.GetItemParID() != -1, row.read) << row.name;
    EXPECT_EQ(walker.GetDataForkLogicalSize(), row.size) << row.name;
  }
  CCatInfo onFolder(folder, "s");  // a folder becomes the current one
  EXPECT_EQ(onFolder.GetFolder(), tree.dir / "s");
}

// An immutable file is locked though its mode lets its owner write it;
// checked where the file system keeps the flag and this process may set it.
TEST(CCatInfo, AnImmutableFileIsLocked) {
  testsupport::TempFolder dir;
  const std::string path = dir / "fixed";
  testsupport::WriteFile(path, "f");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  CCatInfo before(dir.Path(), "fixed");
  EXPECT_FALSE(before.IsItemLocked());
  if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i does not work here";
  CCatInfo after(dir.Path(), "fixed");
  const bool locked = after.IsItemLocked();
  EXPECT_EQ(std::system(("chattr -i '" + path + "'").c_str()), 0);
  EXPECT_TRUE(locked);
}

}  // namespace
