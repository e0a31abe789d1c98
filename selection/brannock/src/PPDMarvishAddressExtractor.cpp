/*
 * Supplies queue entries from the address lists embedded in PPD files. A single lookup reads just
 * that queue's file and adds the result to queuesDict_, while loadRawPrinterInfoDict walks the
 * folder and replaces the whole dictionary. Both rely on getQueueDictFromPPDFileWithFilename to
 * find, bound, read and parse a file. The dictionary is swapped for a new immutable copy rather
 * than edited in place, without locking.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "BrannockCF.h"
#include "MarvishAddressExtractor.h"
#include "PPDXMLLines.h"

namespace brannock {

namespace {

constexpr std::streamoff kMaxPPDSize = 16 << 20;  // larger files are not read
// The top folder has depth 0, so folders up to 16 levels below it are read.
constexpr int kMaxFolderDepth = 16;

bool HasPPDExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  // A slash behind the last dot means that the dot belongs to a folder name, so "a.ppd/b" has no
  // extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "ppd";
}

// Adds bare names without folder or extension, so files of the same name in two folders appear
// twice. An unreadable folder adds nothing.
void CollectNames(const std::string& folder, int depth, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> items;
  while (dirent* e = readdir(dir)) {
    std::string item = e->d_name;
    if (item != "." && item != "..") items.push_back(item);
  }
  // Closed before descending, so that recursion holds no more than one directory open at a time.
  closedir(dir);
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(items.begin(), items.end());
  for (const std::string& item : items) {
    if (HasPPDExtension(item)) {
      names->push_back(item.substr(0, item.rfind('.')));
      continue;
    }
    // Only folders are entered; other entries are passed over.
    struct stat st {};
    std::string path = folder + "/" + item;
    // lstat does not follow links, so a linked folder is not entered and cannot lead the walk in a
    // circle.
    if (depth < kMaxFolderDepth && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      CollectNames(path, depth + 1, names);
    }
  }
}

}  // namespace

const char* const PPDMarvishAddressExtractor::kPPDFolder = "/etc/cups/ppd";

PPDMarvishAddressExtractor::PPDMarvishAddressExtractor() = default;

PPDMarvishAddressExtractor* PPDMarvishAddressExtractor::GetMarvishLister() {
  // Never deleted, so dictionaries it lends are not torn down by static destruction at exit.
  static auto* shared = new PPDMarvishAddressExtractor();
  return shared;
}

CFArrayRef PPDMarvishAddressExtractor::getKeysFromPPDFilenames() {
  struct stat st {};
  // A missing folder and one without PPD names both give null, never an empty array.
  if (stat(kPPDFolder, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  std::vector<std::string> names;
  CollectNames(kPPDFolder, 0, &names);
  if (names.empty()) return nullptr;
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const std::string& name : names) {
    Owned<CFStringRef> s(MakeString(name));
    if (s.get() != nullptr) CFArrayAppendValue(array, s);
  }
  return array;
}

// "office", "office.ppd" and "/etc/cups/ppd/office.ppd" all lead to the same file: the extension
// is added if absent, then the folder prefix is cut off.
CFDictionaryRef PPDMarvishAddressExtractor::getQueueDictFromPPDFileWithFilename(CFStringRef name) {
  std::string file = Utf8(name);
  if (!HasPPDExtension(file)) file += ".ppd";
  std::string folder = std::string(kPPDFolder) + "/";
  if (file.compare(0, folder.size(), folder) == 0) file.erase(0, folder.size());
  // A queue's file stands in the PPD folder itself: a name that would lead
  // elsewhere is no queue's.
  if (file.empty() || file.find('/') != std::string::npos || file == ".." || file == ".") return nullptr;
  std::ifstream in(folder + file, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Checked before the buffer is allocated; a file of exactly 16 MiB still passes.
  if (size < 0 || size > kMaxPPDSize) return nullptr;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return nullptr;
  std::string text;
  if (!ExtractPPDXMLLines(bytes.data(), bytes.size(), &text)) return nullptr;
  Owned<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
  CFPropertyListRef plist = ParsePropertyList(data);
  // A list whose top level is not a dictionary is released here, since the cast below would
  // otherwise mislabel it.
  if (plist != nullptr && AsDictionary(plist) == nullptr) {
    CFRelease(plist);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist);
}

CFDictionaryRef PPDMarvishAddressExtractor::getPrinterDictForQueueWithName(CFStringRef queue) {
  if (queue == nullptr) return nullptr;
  // A cached entry is returned without looking at the file again, so a later change to the PPD
  // goes unnoticed here. Failed lookups are not cached and read the file anew each time.
  if (queuesDict_ != nullptr) {
    if (CFDictionaryRef cached = AsDictionary(CFDictionaryGetValue(queuesDict_, queue))) return cached;
  }
  Owned<CFDictionaryRef> entry(getQueueDictFromPPDFileWithFilename(queue));
  if (entry.get() == nullptr) return nullptr;
  // The copy retains the existing entries, so those lent out earlier survive the swap.
  CFMutableDictionaryRef grown = queuesDict_ ? CFDictionaryCreateMutableCopy(nullptr, 0, queuesDict_)
                                             : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                         &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(grown, queue, entry);
  Owned<CFDictionaryRef> frozen(CFDictionaryCreateCopy(nullptr, grown));
  CFRelease(grown);
  replaceEntries(frozen);
  // Read back from the dictionary, because `entry` gives up its own reference on return and the
  // caller is lent the one held there.
  return AsDictionary(CFDictionaryGetValue(queuesDict_, queue));
}

void PPDMarvishAddressExtractor::loadRawPrinterInfoDict() {
  Owned<CFArrayRef> names(getKeysFromPPDFilenames());
  // With no names found, the entries already loaded stay as they are.
  if (names.get() == nullptr) return;
  CFMutableDictionaryRef entries =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (CFIndex i = 0; i < CFArrayGetCount(names); ++i) {
    auto name = AsString(CFArrayGetValueAtIndex(names, i));
    Owned<CFDictionaryRef> entry(name ? getQueueDictFromPPDFileWithFilename(name) : nullptr);
    // A file without a usable address list is skipped and does not stop the others.
    if (entry.get() != nullptr) CFDictionarySetValue(entries, name, entry);
  }
  Owned<CFDictionaryRef> frozen(CFDictionaryCreateCopy(nullptr, entries));
  CFRelease(entries);
  replaceEntries(frozen);
}

}  // namespace brannock
