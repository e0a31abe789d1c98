// Loading the model folder.
#include <Tolvast/PrinterModelDB.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

#include "CFOwner.h"

namespace tolvast {

namespace {

constexpr int kFileNotFound = -43;     // fnfErr
constexpr int kNoMemory = -128;        // what an unreadable model gives
constexpr int kMaxFolderDepth = 32;    // deeper folders are not walked
constexpr size_t kMaxFolderItems = 32767;  // items are numbered in 16 bits
constexpr std::streamoff kMaxModelFileSize = 8 << 20;

// The items of a folder in name order; false when it cannot be read.
bool FolderItems(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (names->size() == kMaxFolderItems) break;
    names->push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

PrinterModelDB::PrinterModelDB(std::string folder) : folder_(std::move(folder)) {}

PrinterModelDB::~PrinterModelDB() {
  for (CFDictionaryRef model : models_) CFRelease(model);
}

PrinterModelDB* PrinterModelDB::GetPrinterModelDB() {
  static PrinterModelDB* db = [] {
    // The application's file, its folder, three levels up: the folder
    // beside the application's bundle (X.app/Contents/MacOS/X).
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    for (int up = 0; up < 4 && !path.empty(); ++up) path = path.substr(0, path.rfind('/'));
    return new PrinterModelDB(path + "/Printer Model Data Files");
  }();
  if (!db->loaded_) db->LoadPrinterModelDB();
  return db;
}

int PrinterModelDB::LoadPrinterModelDB() {
  if (loaded_) return 0;
  int status = 0;
  struct Level {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({folder_, {}, 0});
  if (!FolderItems(folder_, &stack.back().names)) {
    status = kFileNotFound;
    stack.clear();
  }
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.names.size()) {
      stack.pop_back();
      continue;
    }
    std::string path = level.folder + "/" + level.names[level.next++];
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Level sub{path, {}, 0};
      if (stack.size() < kMaxFolderDepth && FolderItems(path, &sub.names)) stack.push_back(std::move(sub));
    } else if (S_ISREG(st.st_mode) && EndsWith(path, ".plist")) {
      AddModel(path);
    }
  }
  loaded_ = status == 0 && !models_.empty();
  if (!loaded_) {
    ErrorManager* reporter = GetErrorManager();
    reporter->SetOperation(9000, 99);
    reporter->SetResolution(9003, 3);
    reporter->Report(static_cast<long>(kFileNotFound));
  }
  return status;
}

int PrinterModelDB::AddModel(const std::string& path) {
  files_.push_back(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return kFileNotFound;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxModelFileSize) return kNoMemory;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return kFileNotFound;
  __CFOwner<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  if (data.get() == nullptr) return kNoMemory;
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
  if (plist == nullptr) return kNoMemory;
  if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return 0;
  }
  models_.push_back(static_cast<CFDictionaryRef>(plist));
  modelFiles_.push_back(path);
  return 0;
}

bool PrinterModelDB::FetchModelDictionaryAt(long index, CFDictionaryRef* dictionary) const {
  bool ok = loaded_ && index >= 0 && index < static_cast<long>(models_.size());
  if (dictionary) *dictionary = ok ? models_[static_cast<size_t>(index)] : nullptr;
  return ok;
}

bool PrinterModelDB::FetchModelXMLFileSpecAt(long index, std::string* path) const {
  bool ok = loaded_ && index >= 0 && index < static_cast<long>(files_.size());
  if (path) *path = ok ? files_[static_cast<size_t>(index)] : std::string();
  return ok;
}

std::string PrinterModelDB::ModelFileAt(long index) const {
  return index >= 0 && index < static_cast<long>(modelFiles_.size()) ? modelFiles_[static_cast<size_t>(index)]
                                                                      : std::string();
}

}  // namespace tolvast
