// Enciphered file names of the model database and the family list.
#include <Core/DMHelpers.h>
#include <Core/DMInfoFileManager.h>
#include <Core/DMLog.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "support/DMText.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

extern "C" {
// Translates between clear names and the enciphered names, written in hexadecimal, that files have
// on disk. A path is lowercased and enciphered component by component, with results cached. The
// family list goes the other way: the family folder is walked once and its entry names are
// deciphered. A model's family is then the first one whose name occurs in the model name. One
// mutex guards both the name cache and the family list.
const CFStringRef kDMFKey = CFSTR("DMF");
const CFStringRef kDMModelName = CFSTR("ModelName");
const CFStringRef kDMFamilyName = CFSTR("FamilyName");
const CFStringRef kDMDefaultModelName = CFSTR("Default");
const CFStringRef kDMDefaultModelFile = CFSTR("Default");
}

namespace {

// The family folder is walked this deep at most, and this many entries are
// looked at in all: a family folder holds a handful of files.
constexpr int kMaxFamilyDepth = 8;
constexpr std::size_t kMaxFamilyEntries = 4096;

std::string Lowercased(CFStringRef text) {
  TRVCFOwner<CFMutableStringRef> copy(CFStringCreateMutableCopy(nullptr, 0, text));
  if (!copy) return {};
  CFStringLowercase(copy, nullptr);
  return dmcore::UTF8(copy);
}

std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
      if (names.size() >= kMaxFamilyEntries) break;
    }
    closedir(dir);
  }
  // readdir promises no order; sorting fixes the order of the families, which decides the match
  // when a model name contains several.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The family folder's own name is enciphered as well, so secureData_ must be set before the body
// runs. If the folder or the name cannot be had, pathToFamily_ stays empty and so does the family
// list.
ADMInfoFileManager::ADMInfoFileManager(CFStringRef tableFolder, ADMSecureData* secureData)
    : secureData_(ObjectOwner<ADMSecureData>::Retained(secureData)) {
  std::string folder;
  if (dmcore::UTF8(tableFolder, folder)) {
    const std::string family = realComponent(Lowercased(kDMFamilyName));
    if (!family.empty()) pathToFamily_ = folder + "/" + family;
  }
}

ADMInfoFileManager::~ADMInfoFileManager() = default;

std::string ADMInfoFileManager::realComponent(const std::string& component) {
  if (!secureData_) return {};
  TRVCFOwner<CFDataRef> clear(dmcore::NewData(component));
  TRVCFOwner<CFDataRef> secret(clear ? secureData_->encryptData(clear, ADMSecureData::kNamesCipher) : nullptr);
  if (!secret) return {};
  TRVCFOwner<CFStringRef> hex(ADMDataExtension::hexadecimalRepresentationString(secret));
  return dmcore::UTF8(hex);
}

bool ADMInfoFileManager::clearComponent(const std::string& hex, std::string& out) {
  // Cheap checks come first: "ABC" fails for its odd length and "A1G0" for its G, before anything
  // is deciphered.
  if (!secureData_ || hex.empty() || hex.size() % 2 != 0 ||
      hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    return false;
  }
  TRVCFOwner<CFStringRef> text(dmcore::NewString(hex));
  TRVCFOwner<CFDataRef> secret(text ? DMStringExtension::dataFromHexadecimalRepresentation(text) : nullptr);
  TRVCFOwner<CFDataRef> clear(secret ? secureData_->decryptData(secret, ADMSecureData::kNamesCipher) : nullptr);
  if (!clear) return false;
  out = dmcore::Bytes(clear);
  // The padding check lets about one wrong block in 256 through: the text
  // must also be UTF-8 without line ends or slashes.
  if (!TRVCFOwner<CFStringRef>(dmcore::NewString(out))) return false;
  return out.find_first_of("/\n\r", 0) == std::string::npos && out.find('\0') == std::string::npos;
}

CFStringRef ADMInfoFileManager::copyRealFileNameForFile(CFStringRef fileName) {
  if (!fileName) return nullptr;
  const std::string lowered = Lowercased(fileName);
  std::string real;
  std::size_t start = 0;
  // For "a/b" the passes start at 0 and 2, and the next start, 4, is past the size of 3 and ends
  // the loop.
  while (start <= lowered.size()) {
    std::size_t slash = lowered.find('/', start);
    if (slash == std::string::npos) slash = lowered.size();
    const std::string component = lowered.substr(start, slash - start);
    std::string secret;
    {
      // Held for the lookup alone, not while enciphering; two threads may work out the same
      // component, and the later store replaces the earlier.
      std::lock_guard<std::mutex> guard(lock_);
      auto cached = fileNameCache_.find(component);
      if (cached != fileNameCache_.end()) secret = cached->second;
    }
    // Empty means a miss, as empty results are not stored.
    if (secret.empty()) {
      secret = realComponent(component);
      if (!secret.empty()) {
        std::lock_guard<std::mutex> guard(lock_);
        fileNameCache_[component] = secret;
      }
    }
    if (!secret.empty()) real += (real.empty() ? "" : "/") + secret;
    start = slash + 1;
  }
  if (real.empty()) {
    if (DMIsLoggingEnabled()) {
      TRVCFOwner<CFStringRef> shown(dmcore::NewString(lowered));
      DMFLog(CFSTR("errors"), CFSTR("ModelInfo: unknown real file name for file with name '%@'."), shown.get());
    }
    return nullptr;
  }
  return dmcore::NewString(real);
}

// Runs with lock_ held by familyList and must not take it again, since the mutex is not recursive.
void ADMInfoFileManager::BuildFamilies(const std::string& folder, int depth) {
  if (depth > kMaxFamilyDepth) return;
  for (const std::string& name : SortedEntries(folder)) {
    std::string family;
    // A name that deciphers is a family, and the entry is not looked into even if it is a folder.
    if (clearComponent(name, family)) {
      familyList_.push_back(family);
      continue;
    }
    const std::string path = folder + "/" + name;
    struct stat st;
    // lstat does not follow links, so a link to a folder is not entered and cannot lead the walk
    // round in a circle.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) BuildFamilies(path, depth + 1);
  }
}

std::vector<std::string> ADMInfoFileManager::familyList() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!familiesBuilt_) {
    // Set before the walk, so a missing or empty folder is not tried again.
    familiesBuilt_ = true;
    if (!pathToFamily_.empty()) BuildFamilies(pathToFamily_, 0);
  }
  return familyList_;
}

CFStringRef ADMInfoFileManager::copyFamilyNameForModel(CFStringRef modelName) {
  if (!modelName) return nullptr;
  TRVCFOwner<CFStringRef> lowered(dmcore::NewString(Lowercased(modelName)));
  if (!lowered) return nullptr;
  for (const std::string& family : familyList()) {
    TRVCFOwner<CFStringRef> name(dmcore::NewString(family));
    // An empty name is passed over. The name may stand anywhere in the model name: family "abc"
    // fits model "XABC12".
    if (name && CFStringGetLength(name) > 0 &&
        CFStringFind(lowered, name, kCFCompareCaseInsensitive).location != kCFNotFound) {
      return name.release();  // a Copy function: the caller owns the name
    }
  }
  if (DMIsLoggingEnabled()) {
    DMFLog(CFSTR("debug"), CFSTR("ModelInfo: unknown family name of device '%@'"), lowered.get());
  }
  return nullptr;
}
