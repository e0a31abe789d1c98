// Steps through the items of a folder, one catalog read at a time, and walks
// folder trees. Items of a folder are numbered from 1 in name order (the
// numbering the Mac file system gives them); a folder lists at most 32767
// items. Resource forks and Finder information do not exist here: those
// accessors answer 0 or false.
#ifndef TOLVAST_CCATINFO_H
#define TOLVAST_CCATINFO_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvast {

class CCatInfo {
 public:
  // Walk callback messages.
  enum { kWalkFile = 0, kWalkEnteredFolder = 1, kWalkLeftFolder = 2 };
  using WalkCallback = void (*)(CCatInfo* walker, int message, void* user);

  // Starts in `folder` with item 1; when `readNow`, reads the folder itself
  // or its item 1.
  explicit CCatInfo(std::string folder, bool readNow = false, bool folderItself = false);
  // Positions on the item `name` of `folder` (StartWithAnItem).
  CCatInfo(std::string folder, const std::string& name);
  CCatInfo(const CCatInfo&) = delete;
  CCatInfo& operator=(const CCatInfo&) = delete;

  void Initialize(std::string folder);
  // Reads the item named by the name in `folder`; a folder becomes the
  // current one. 0 or the read's error.
  int StartWithAnItem(std::string folder);
  // Makes `folder` current and reads the folder itself.
  int SetToSubFolder(std::string folder);
  // The item `name` of the current folder becomes current when it is a
  // folder (made when missing and `create`); 0 or the error (-43 missing,
  // -120 not a folder).
  int SetToSubFolder(const std::string& name, bool create);

  bool FindFirstItem();
  bool FindNextItem();
  bool FindNthItem(int number);
  bool FindItemByName(const char* name);
  // One read: the current folder itself, or its item of the current index.
  // 0, or -43 when there is no such item.
  int CallPBGetCatInfo(bool folderItself);

  // Calls `callback` for every file (kWalkFile), every subfolder entered and
  // left, in item order; into subfolders when asked (at most 32 levels,
  // deeper ones are passed over like files). -1 when the current item is
  // not a folder, another walk is running in the process, or a callback
  // threw; else 0.
  int WalkDirectory(WalkCallback callback, void* user, bool intoSubfolders);
  int GetDirectoryLevelsDeep() const { return levelsDeep_; }
  void RemoveAllBackOutOfDirectoryEntries() { backOut_.clear(); }

  // The current item.
  bool ItemIsAFolder() const { return read_ && S_ISDIR(info_.st_mode); }
  // A plain file (not a device, pipe or socket).
  bool ItemIsAFile() const { return read_ && S_ISREG(info_.st_mode); }
  const std::string& GetItemName() const { return name_; }
  // The item's path (its location: folder and name).
  std::string GetCurItemPath() const;
  const std::string& GetFolder() const { return folder_; }
  std::uint32_t GetItemDirID() const;  // a folder's own ID
  std::int32_t GetItemParID() const;   // -1 before a read
  std::int32_t GetNumItemsInDir() const;  // folder only, else -1
  std::int64_t GetItemModDate() const;    // seconds since 1970
  std::int64_t GetDataForkLogicalSize() const;   // file only
  std::int64_t GetDataForkPhysicalSize() const;  // file only
  std::int64_t GetRsrcForkLogicalSize() const { return 0; }
  std::int64_t GetItemSize() const { return GetDataForkPhysicalSize(); }
  bool IsItemInvisible() const { return false; }
  bool IsAliasFile() const { return false; }

 private:
  struct BackOut {
    int itemNumber;
    std::string folder;
  };
  bool ListFolder();
  bool BackOutOfDirectory(WalkCallback callback, void* user, int* itemNumber, bool* success);

  std::vector<BackOut> backOut_;
  std::string name_;     // the item read, or the one to read by name
  std::string folder_;   // the folder whose items are read
  std::string itemFolder_;  // the folder that holds the item read
  struct stat info_ {};
  bool read_ = false;
  int itemIndex_ = 1;    // 1-based; 0 by name; -1 the folder itself
  int levelsDeep_ = -1;
  std::vector<std::string> items_;  // the current folder's names, sorted
  std::string listed_;              // the folder items_ lists
};

}  // namespace tolvast

#endif
