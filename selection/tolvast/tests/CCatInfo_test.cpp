#include <Tolvast/CCatInfo.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using tolvast::CCatInfo;

namespace {

// "f:name" for a file, "+name" entering a folder, "-" leaving one.
void Record(CCatInfo* at, int message, void* user) {
  std::string& log = *static_cast<std::string*>(user);
  if (!log.empty()) log += ' ';
  switch (message) {
    case CCatInfo::kWalkFile: log += "f:" + at->GetItemName(); break;
    case CCatInfo::kWalkEnteredFolder: log += "+" + at->GetItemName(); break;
    case CCatInfo::kWalkLeftFolder: log += "-"; break;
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
      {true, "f:a f:b +empty - +s f:c - f:z"},
      {false, "f:a f:b f:z"},  // subfolders are passed over without a callback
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
  EXPECT_EQ(throwing.WalkDirectory([](CCatInfo*, int, void*) { throw std::runtime_error("stop"); }, nullptr, true),
            -1);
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

}  // namespace
