// Steps through the items of a folder, one catalog read at a time, and walks
// folder trees. Items of a folder are numbered from 1 in name order (the
// numbering the Mac file system gives them); a folder lists at most 32767
// items. Volumes are devices (st_dev) and IDs inode numbers. Resource forks,
// Finder information (types, creators, custom icons, bundles, stationery,
// aliases, locked names), open-fork bits, shared folders, backup dates and
// standard folders by type do not exist here: those answer 0, false or
// "no folder".
#ifndef TOLVAST_CCATINFO_H
#define TOLVAST_CCATINFO_H

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvast {

// Where an item is: the folder that holds it and its name.
struct CatItemLocation {
  std::string folder;
  std::string name;
};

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
  // The same for a C string, which would otherwise take the bool form.
  CCatInfo(std::string folder, const char* name) : CCatInfo(std::move(folder), std::string(name ? name : "")) {}
  explicit CCatInfo(const CatItemLocation& item);
  // A standard folder of the volume by its type code: there are none here,
  // so the walker stands in no folder and every read answers -43.
  CCatInfo(std::uint32_t folderType, std::int16_t volume);
  CCatInfo(std::uint32_t folderType, std::int16_t volume, const std::string& name);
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
  int SetToSubFolder(const std::array<unsigned char, 256>& countedName, bool create);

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
  // The walk's step back out of finished folders: while the last read
  // failed and the walk stands below its start, returns to the parent and
  // reads the item after the folder left (callback kWalkLeftFolder).
  bool BackOutOfDirectory(WalkCallback callback, void* user, int* itemNumber, bool* success);
  int GetDirectoryLevelsDeep() const { return levelsDeep_; }
  void RemoveAllBackOutOfDirectoryEntries() { backOut_.clear(); }
  static void CCatInfoLog(const char*) {}

  // The current item.
  bool ItemIsAFolder() const { return read_ && S_ISDIR(info_.st_mode); }
  // A plain file (not a device, pipe or socket).
  bool ItemIsAFile() const { return read_ && S_ISREG(info_.st_mode); }
  const std::string& GetItemName() const { return name_; }
  // The item's path (its location: folder and name).
  std::string GetCurItemPath() const;
  // 0, or -50 for no location.
  int GetCurItemFSSpec(CatItemLocation* item) const;
  int GetCurItemFSSpec(CatItemLocation& item) const { return GetCurItemFSSpec(&item); }
  const std::string& GetFolder() const { return folder_; }
  std::uint64_t GetItemVRefNum() const;   // the device
  std::uint32_t GetItemDirID() const;     // a folder's own ID
  std::int32_t GetItemParID() const;      // -1 before a read
  std::uint32_t GetItemFileID() const;    // file only: its inode
  std::int32_t GetNumItemsInDir() const;  // folder only, else -1
  // Nobody may write it (no write permission bit, or not this process), or
  // it is immutable.
  bool IsItemLocked() const;
  bool IsItemInvisible() const { return read_ && !name_.empty() && name_[0] == '.'; }
  bool IsDataForkOpen() const { return false; }
  bool IsRsrcForkOpen() const { return false; }
  bool IsFileOpen() const { return false; }
  bool IsFolderShared() const { return false; }
  bool IsItemNameLocked() const { return false; }
  bool HasFileCustomIcon() const { return false; }
  bool IsAStationaryFile() const { return false; }
  bool HasFileBundle() const { return false; }
  bool IsAliasFile() const { return false; }
  bool HasFolderCustomIcon() const { return false; }
  bool HasFolderBundle() const { return false; }
  std::uint32_t GetFileType() const { return 0; }
  std::uint32_t GetItemFileType() const { return 0; }
  std::uint32_t GetFileCreatorType() const { return 0; }
  std::uint32_t GetItemCreatorType() const { return 0; }
  std::int16_t GetFileRefNum() const { return 0; }
  // Seconds since 1970; the creation date 0 where the file system keeps no
  // birth time.
  std::int64_t GetItemCreationDate() const { return read_ ? birth_ : 0; }
  std::int64_t GetItemModDate() const;
  std::int64_t GetItemBackupDate() const { return 0; }
  std::int64_t GetDataForkLogicalSize() const;   // file only
  std::int64_t GetDataForkPhysicalSize() const;  // file only
  std::int64_t GetRsrcForkLogicalSize() const { return 0; }
  std::int64_t GetRsrcForkPhysicalSize() const { return 0; }
  std::int64_t GetItemDataForkSize() const { return GetDataForkPhysicalSize(); }
  std::int64_t GetItemResourceForkSize() const { return GetRsrcForkPhysicalSize(); }
  std::int64_t GetTotalLogicalSize() const { return GetDataForkLogicalSize() + GetRsrcForkLogicalSize(); }
  std::int64_t GetTotalPhysicalSize() const { return GetDataForkPhysicalSize() + GetRsrcForkPhysicalSize(); }
  std::int64_t GetItemSize() const { return GetTotalPhysicalSize(); }

 private:
  struct BackOut {
    int itemNumber;
    std::string folder;
  };
  bool ListFolder();

  std::vector<BackOut> backOut_;
  std::string name_;        // the item read, or the one to read by name
  std::string folder_;      // the folder whose items are read
  std::string itemFolder_;  // the folder that holds the item read
  struct stat info_ {};
  std::int64_t birth_ = 0;  // the item's birth time, 0 unknown
  bool immutable_ = false;
  bool read_ = false;
  int itemIndex_ = 1;  // 1-based; 0 by name; -1 the folder itself
  int levelsDeep_ = -1;
  std::vector<std::string> items_;  // the current folder's names, sorted
  std::string listed_;              // the folder items_ lists
};

}  // namespace tolvast

#endif
