// Bundle resources: lookup through the localised folders and string tables.
#include <CoreFoundation/CFBundle.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include "CFBundleInternal.h"
#include "CFLocalePrivate.h"
#include "CFPropertyListPrivate.h"
#include "CFURLInternal.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Older bundles name their localised folders in English words.
const char* LanguageName(const std::string& code) {
  // Only the bare language code matches: "en" gives "English", while "en_US" gives null, so
  // callers strip the region first where they can.
  static const struct {
    const char* code;
    const char* name;
  } kNames[] = {{"en", "English"}, {"de", "German"},  {"fr", "French"}, {"ja", "Japanese"},
                {"es", "Spanish"}, {"it", "Italian"}, {"nl", "Dutch"}};
  for (const auto& n : kNames) {
    if (code == n.code) return n.name;
  }
  return nullptr;
}

// Keeps the first occurrence, so an item that turns up again later does not lose its better place
// in the list.
void AddUnique(std::vector<std::string>& list, const std::string& item) {
  if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

std::string Join(const std::string& folder, const std::string& subDir, const std::string& file) {
  std::string path = folder;
  if (!subDir.empty()) path += "/" + subDir;
  return path + "/" + file;
}

std::string Text(CFStringRef s) { return s ? __CFStringToUTF8(s) : std::string(); }

// Tries the folders in order and returns the first hit, which may be a file or a folder. The
// requested localization comes first, then the unlocalised resources, then the preferred
// localizations.
CFURLRef FindResource(__CFBundle* b, const std::string& name, const std::string& type, const std::string& subDir,
                      const std::string& firstLocalization) {
  if (name.empty() || name.find('/') != std::string::npos) return nullptr;
  std::string file = type.empty() ? name : name + "." + type;
  std::vector<std::string> folders;
  std::string resources = b->ResourcesPath();
  if (!firstLocalization.empty()) folders.push_back(resources + "/" + firstLocalization + ".lproj");
  // Placed ahead of the preferred localizations, so an unlocalised a.png wins over de.lproj/a.png
  // unless "de" was asked for by name.
  folders.push_back(resources);
  for (const std::string& loc : __CFBundlePreferredLocalizations(b)) {
    AddUnique(folders, resources + "/" + loc + ".lproj");
  }
  for (const std::string& folder : folders) {
    std::string path = Join(folder, subDir, file);
    bool isDirectory = false;
    if (__CFBundlePathExists(path, &isDirectory)) return __CFURLCreateWithPOSIXPath(path, isDirectory);
  }
  return nullptr;
}

// The string table at path, read once and kept with the bundle.
CFDictionaryRef Table(__CFBundle* b, const std::string& path) {
  // Held while the file is read, so threads wanting the same table wait for one read instead of
  // each making their own.
  std::lock_guard<std::mutex> guard(b->lock);
  auto found = b->tables.find(path);
  if (found != b->tables.end()) return found->second;
  CFDictionaryRef table = __CFPropertyListCreateDictionaryWithFile(path, kCFPropertyListImmutable);
  // The map takes over the new reference and the destructor releases it; callers only borrow the
  // table. A null is stored too, so a missing file is not tried again.
  b->tables[path] = table;
  return table;
}

}  // namespace

// With the locale "de_CH" and the development region "en" the list is de_CH, de, German, en,
// English. The final two entries are added for every bundle and drop out when already present.
std::vector<std::string> __CFBundlePreferredLocalizations(const __CFBundle* bundle) {
  std::vector<std::string> list;
  std::string locale = __CFLocaleEnvironmentIdentifier();
  if (!locale.empty()) {
    // Without an underscore find returns npos and the whole locale is the language; AddUnique then
    // drops the repetition.
    std::string language = locale.substr(0, locale.find('_'));
    AddUnique(list, locale);
    AddUnique(list, language);
    if (const char* name = LanguageName(language)) AddUnique(list, name);
  }
  CFTypeRef dev = CFDictionaryGetValue(bundle->info, kCFBundleDevelopmentRegionKey);
  if (dev && CFGetTypeID(dev) == CFStringGetTypeID()) {
    std::string region = __CFStringToUTF8(static_cast<CFStringRef>(dev));
    AddUnique(list, region);
    if (const char* name = LanguageName(region)) AddUnique(list, name);
  }
  AddUnique(list, "en");
  AddUnique(list, "English");
  return list;
}

extern "C" {

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b || !resourceName) return nullptr;
  return FindResource(b, Text(resourceName), Text(resourceType), Text(subDirName), std::string());
}

CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                                CFStringRef subDirName, CFStringRef localizationName) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b || !resourceName) return nullptr;
  std::string loc = Text(localizationName);
  // A slash would let the name reach beyond a single .lproj folder.
  if (loc.find('/') != std::string::npos) return nullptr;
  return FindResource(b, Text(resourceName), Text(resourceType), Text(subDirName), loc);
}

CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b) return nullptr;
  std::vector<std::string> names;
  if (DIR* dir = opendir(b->ResourcesPath().c_str())) {
    static const std::string kSuffix = ".lproj";
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The strict comparison skips an entry called just ".lproj", which would give an empty name;
      // "de.lproj" gives "de".
      if (name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
        names.push_back(name.substr(0, name.size() - kSuffix.size()));
      }
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const std::string& name : names) {
    CFStringRef s = __CFStringCreateFromUTF8(name);
    if (s) {
      CFArrayAppendValue(array, s);
      // The array holds its own reference, so the one from creation is given up.
      CFRelease(s);
    }
  }
  return array;
}

// The result is always a new reference, whether it comes from a table, from value or from the key.
// A table name with a slash skips the lookup and goes straight to those fallbacks.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName) {
  if (!key) return value ? static_cast<CFStringRef>(CFRetain(value)) : nullptr;
  __CFBundle* b = __CFBundleCast(bundle);
  if (b) {
    std::string table = tableName && CFStringGetLength(tableName) > 0 ? Text(tableName) : "Localizable";
    if (table.find('/') == std::string::npos) {
      std::string resources = b->ResourcesPath();
      std::vector<std::string> paths;
      for (const std::string& loc : __CFBundlePreferredLocalizations(b)) {
        paths.push_back(resources + "/" + loc + ".lproj/" + table + ".strings");
      }
      // Here the unlocalised table comes last, unlike in FindResource, so a translation wins over
      // it.
      paths.push_back(resources + "/" + table + ".strings");
      for (const std::string& path : paths) {
        CFDictionaryRef strings = Table(b, path);
        CFTypeRef found = strings ? CFDictionaryGetValue(strings, key) : nullptr;
        if (found && CFGetTypeID(found) == CFStringGetTypeID()) return static_cast<CFStringRef>(CFRetain(found));
      }
    }
  }
  // An empty value counts as none, so the caller sees the key instead of blank text.
  if (value && CFStringGetLength(value) > 0) return static_cast<CFStringRef>(CFRetain(value));
  return static_cast<CFStringRef>(CFRetain(key));
}

}  // extern "C"
