// Catalog reads over readdir and stat: a folder's items numbered in name
// order, the walk kept on an explicit stack of the folders it stands in.
#include <Tolvast/CCatInfo.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace tolvast {

namespace {

constexpr int kFileNotFound = -43;         // fnfErr
constexpr int kNotAFolder = -120;          // dirNFErr
constexpr size_t kMaxFolderItems = 32767;  // item numbers are 16-bit
// WalkDirectory does not enter folders below this depth and makes no callback for them.
constexpr size_t kMaxWalkDepth = 32;

// Walks running in the process: a walk inside a walk is refused.
std::atomic<int> gRunningWalks{0};

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Initialize sets the item number to 1, so reading now without folderItself fetches the first item
// in name order.
CCatInfo::CCatInfo(std::string folder, bool readNow, bool folderItself) {
  Initialize(std::move(folder));
  if (readNow) CallPBGetCatInfo(folderItself);
}

CCatInfo::CCatInfo(std::string folder, const std::string& name) {
  name_ = name;
  StartWithAnItem(std::move(folder));
}

CCatInfo::CCatInfo(const CatItemLocation& item) : CCatInfo(item.folder, item.name) {}

// No standard folders: an empty folder path never reads.
CCatInfo::CCatInfo(std::uint32_t, std::int16_t) { Initialize(std::string()); }

CCatInfo::CCatInfo(std::uint32_t, std::int16_t, const std::string& name) {
  name_ = name;
  StartWithAnItem(std::string());
}

void CCatInfo::Initialize(std::string folder) {
  folder_ = std::move(folder);
  info_ = {};
  read_ = false;
  itemIndex_ = 1;
  levelsDeep_ = -1;
}

// Item number 0 selects the lookup by name_. If the item is a folder, folder_ moves into it, so
// FindFirstItem then lists its contents; otherwise folder_ stays the containing folder.
int CCatInfo::StartWithAnItem(std::string folder) {
  std::string name = name_;
  Initialize(std::move(folder));
  name_ = std::move(name);
  itemIndex_ = 0;
  int error = CallPBGetCatInfo(false);
  if (error == 0 && ItemIsAFolder()) folder_ = GetCurItemPath();
  return error;
}

int CCatInfo::SetToSubFolder(std::string folder) {
  // The folder changes even when the read after it fails.
  folder_ = std::move(folder);
  return CallPBGetCatInfo(true);
}

int CCatInfo::SetToSubFolder(const std::string& name, bool create) {
  name_ = name;
  itemIndex_ = 0;
  int error = CallPBGetCatInfo(false);
  if (error == kFileNotFound && create) {
    if (::mkdir(Join(folder_, name).c_str(), 0777) != 0) return kFileNotFound;
    // Drops the cached listing, which lacks the new folder.
    listed_.clear();
    error = CallPBGetCatInfo(false);
  }
  if (error != 0) return error;
  if (!ItemIsAFolder()) return kNotAFolder;
  folder_ = GetCurItemPath();
  return 0;
}

int CCatInfo::SetToSubFolder(const std::array<unsigned char, 256>& countedName, bool create) {
  return SetToSubFolder(std::string(reinterpret_cast<const char*>(countedName.data() + 1), countedName[0]), create);
}

bool CCatInfo::FindFirstItem() {
  listed_.clear();  // a fresh look at the folder
  return FindNthItem(1);
}

// After a lookup by name the number is 0, so this goes to the first item.
bool CCatInfo::FindNextItem() { return FindNthItem(itemIndex_ + 1); }

bool CCatInfo::FindNthItem(int number) {
  itemIndex_ = number;
  return CallPBGetCatInfo(false) == 0;
}

bool CCatInfo::FindItemByName(const char* name) {
  if (name == nullptr) return false;
  name_ = name;
  itemIndex_ = 0;
  return CallPBGetCatInfo(false) == 0;
}

// Fills items_ for folder_ unless it is already listed. Later changes on disk stay unseen until
// listed_ is cleared, as FindFirstItem does.
bool CCatInfo::ListFolder() {
  if (listed_ == folder_) return true;
  items_.clear();
  listed_.clear();
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (items_.size() == kMaxFolderItems) break;
    items_.push_back(std::move(name));
  }
  ::closedir(dir);
  // readdir promises no order, so sorting is what gives item numbers their meaning. The order is
  // bytewise: "B" comes before "a".
  std::sort(items_.begin(), items_.end());
  listed_ = folder_;
  return true;
}

// Reads one item, chosen by itemIndex_: -1 is the folder itself, 0 the item called name_, and 1 or
// more a place in the sorted listing. Old results are cleared first, so after a failure read_ is
// false and the getters give their fallback values.
int CCatInfo::CallPBGetCatInfo(bool folderItself) {
  read_ = false;
  info_ = {};
  birth_ = 0;
  immutable_ = false;
  std::string path;
  if (folderItself) {
    itemIndex_ = -1;
    path = folder_;
    size_t slash = folder_.find_last_of('/');
    name_ = slash == std::string::npos ? folder_ : folder_.substr(slash + 1);
    itemFolder_ = Parent(folder_);
  } else if (folder_.empty()) {
    return kFileNotFound;
  } else if (itemIndex_ == 0) {
    // Keeps the name to a single component directly inside folder_.
    if (name_.empty() || name_.find('/') != std::string::npos || name_ == "." || name_ == "..") return kFileNotFound;
    path = Join(folder_, name_);
    itemFolder_ = folder_;
  } else {
    if (itemIndex_ < 1 || !ListFolder() || static_cast<size_t>(itemIndex_) > items_.size()) return kFileNotFound;
    name_ = items_[static_cast<size_t>(itemIndex_ - 1)];
    path = Join(folder_, name_);
    itemFolder_ = folder_;
  }
  // stat follows symbolic links: a link is described by its target, and one without a target
  // counts as not found.
  if (path.empty() || ::stat(path.c_str(), &info_) != 0) {
    info_ = {};
    return kFileNotFound;
  }
  struct statx more {};
  // This part is optional: if statx fails, the birth time stays 0 and the immutable flag false,
  // but the read still succeeds.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &more) == 0) {
    if (more.stx_mask & STATX_BTIME) birth_ = static_cast<std::int64_t>(more.stx_btime.tv_sec);
    immutable_ = (more.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (more.stx_attributes & STATX_ATTR_IMMUTABLE);
  }
  read_ = true;
  return 0;
}

// Visits items depth first. For a file a, a folder b holding c, and a file d, the callbacks are:
// file a, entered b, file c, left b, file d. The result is -1 when the current item is no folder,
// a walk is already running or an exception is thrown.
int CCatInfo::WalkDirectory(WalkCallback callback, void* user, bool intoSubfolders) {
  if (!ItemIsAFolder()) return -1;
  int expected = 0;
  // The flag is shared by the whole process, so a walk on another thread is refused too. It must
  // be reset after the loop, which is why exceptions are caught.
  if (!gRunningWalks.compare_exchange_strong(expected, 1)) return -1;
  // The walk reads the folder the current item is.
  if (itemIndex_ != -1) folder_ = GetCurItemPath();
  backOut_.clear();
  levelsDeep_ = 0;
  int result = 0;
  try {
    int itemNumber = 1;
    bool success = FindFirstItem();
    while (success) {
      if (ItemIsAFolder() && intoSubfolders && backOut_.size() < kMaxWalkDepth) {
        // Saves the folder's number and its parent before folder_ changes; BackOutOfDirectory
        // needs both to go on behind it.
        backOut_.push_back({itemNumber, folder_});
        folder_ = GetCurItemPath();
        ++levelsDeep_;
        // Called before the first item is read, so the object still describes the entered folder.
        callback(this, kWalkEnteredFolder, user);
        success = FindFirstItem();
        itemNumber = 1;
        // An empty or unreadable folder is left at once.
        if (!success) BackOutOfDirectory(callback, user, &itemNumber, &success);
        continue;
      }
      if (!ItemIsAFolder()) callback(this, kWalkFile, user);
      success = FindNthItem(itemNumber + 1);
      if (success)
        ++itemNumber;
      else
        BackOutOfDirectory(callback, user, &itemNumber, &success);
    }
  } catch (...) {
    result = -1;
  }
  levelsDeep_ = -1;
  gRunningWalks = 0;
  return result;
}

// Climbs until a parent has a next item, passing several levels when each folder was the last in
// its parent. The parent is listed again, so the saved number fits only if its contents have not
// changed.
bool CCatInfo::BackOutOfDirectory(WalkCallback callback, void* user, int* itemNumber, bool* success) {
  while (!*success && levelsDeep_ > 0 && !backOut_.empty()) {
    BackOut entry = std::move(backOut_.back());
    backOut_.pop_back();
    folder_ = std::move(entry.folder);
    *itemNumber = entry.itemNumber + 1;
    --levelsDeep_;
    // The last read failed, so the callback finds no item data here; folder_ and levelsDeep_
    // already belong to the parent.
    callback(this, kWalkLeftFolder, user);
    *success = FindNthItem(*itemNumber);
  }
  return *success;
}

// Uses itemFolder_ because folder_ may already have moved into the item.
std::string CCatInfo::GetCurItemPath() const { return itemIndex_ == -1 ? folder_ : Join(itemFolder_, name_); }

int CCatInfo::GetCurItemFSSpec(CatItemLocation* item) const {
  if (item == nullptr) return -50;  // paramErr
  *item = itemIndex_ == -1 ? CatItemLocation{Parent(folder_), name_} : CatItemLocation{itemFolder_, name_};
  return 0;
}

std::uint64_t CCatInfo::GetItemVRefNum() const { return read_ ? static_cast<std::uint64_t>(info_.st_dev) : 0; }

std::uint32_t CCatInfo::GetItemFileID() const {
  return read_ && !S_ISDIR(info_.st_mode) ? static_cast<std::uint32_t>(info_.st_ino) : 0;
}

bool CCatInfo::IsItemLocked() const {
  if (!read_) return false;
  // Tested before the access check, which the superuser passes even for a file without write bits.
  if ((info_.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || immutable_) return true;
  return ::faccessat(AT_FDCWD, GetCurItemPath().c_str(), W_OK, AT_EACCESS) != 0;
}

std::uint32_t CCatInfo::GetItemDirID() const { return read_ ? static_cast<std::uint32_t>(info_.st_ino) : 0; }

// The parent's inode number cut to 32 bits; large ones come out negative.
std::int32_t CCatInfo::GetItemParID() const {
  if (!read_) return -1;
  struct stat parent {};
  if (::stat(itemFolder_.c_str(), &parent) != 0) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(parent.st_ino));
}

// Counts with ListFolder's rules but leaves the cached listing alone. A folder that can't be
// opened gives 0, an item that is no folder -1.
std::int32_t CCatInfo::GetNumItemsInDir() const {
  if (!ItemIsAFolder()) return -1;
  DIR* dir = ::opendir(GetCurItemPath().c_str());
  if (dir == nullptr) return 0;
  std::int32_t count = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != ".." && count < static_cast<std::int32_t>(kMaxFolderItems)) ++count;
  }
  ::closedir(dir);
  return count;
}

std::int64_t CCatInfo::GetItemModDate() const { return read_ ? static_cast<std::int64_t>(info_.st_mtime) : 0; }

std::int64_t CCatInfo::GetDataForkLogicalSize() const {
  return read_ && S_ISREG(info_.st_mode) ? static_cast<std::int64_t>(info_.st_size) : 0;
}

std::int64_t CCatInfo::GetDataForkPhysicalSize() const {
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks make 4096
  // bytes, even for a 100-byte file.
  return read_ && S_ISREG(info_.st_mode) ? static_cast<std::int64_t>(info_.st_blocks) * 512 : 0;
}

}  // namespace tolvast
