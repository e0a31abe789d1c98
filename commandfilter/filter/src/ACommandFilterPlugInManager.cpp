/*
 * Finds the executor class for a command by loading plug-in bundles one at a time, and no more of
 * them than the search needs. executorClassForCommand asks the cache first, then takes the next
 * path from the list and lets cacheExecutorsForPlugin enter that bundle's commands, until the
 * command is found or the paths run out. The path list, the cache and the position in the list
 * persist between calls, so a later search continues where the last one stopped.
 */
#include <commandfilter/ACommandFilterPlugInManager.h>

#include "ACommandFilterText.h"

#include <CoreFoundation/TRVCFOwner.h>

#include <algorithm>
#include <filesystem>

namespace {

// Both the declared and the requested commands pass through here, which makes the match ignore
// letter case. The null locale keeps the mapping independent of the user's language.
std::string LowercaseKey(CFStringRef command) {
  TRVCFOwner<CFMutableStringRef> lowered(CFStringCreateMutableCopy(nullptr, 0, command));
  CFStringLowercase(lowered, nullptr);
  return ACommandFilterUTF8(lowered);
}

std::string BundleFolder(CFBundleRef bundle) {
  TRVCFOwner<CFURLRef> url(bundle ? CFBundleCopyBundleURL(bundle) : nullptr);
  TRVCFOwner<CFStringRef> path(url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr);
  return ACommandFilterUTF8(path);
}

}  // namespace

const objc::Protocol* ACommandFilterExecutorProtocol() {
  static const objc::Protocol* protocol = objc::objc_registerProtocol(
      "ICommandFilterExecutor",
      {{"initWithFilterContext:", "@@:@", true, true}, {"executeCommand:", "^v@:^v", true, true}});
  return protocol;
}

ACommandFilterPlugInManager::ACommandFilterPlugInManager(CFBundleRef pluginManagerBundle)
    : bundle_(pluginManagerBundle ? pluginManagerBundle : CFBundleGetMainBundle()) {}

std::vector<std::string> ACommandFilterPlugInManager::pluginsInFolder(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return entries;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(folder + "/" + it->path().filename().string());
  // Directory iteration has no defined order. Sorting makes the search order within a folder the
  // same on each run.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Folders from "PlugInLocations" come first, in their listed order, then the bundle's own PlugIns
// folder. Sorting is per folder, so this precedence holds.
const std::vector<std::string>& ACommandFilterPlugInManager::pluginPaths() {
  if (pluginPaths_) return *pluginPaths_;
  // The list exists before it is filled, so an empty outcome is also kept and the folders are not
  // scanned again.
  pluginPaths_.emplace();
  CFTypeRef locations = bundle_ ? CFBundleGetValueForInfoDictionaryKey(bundle_, CFSTR("PlugInLocations")) : nullptr;
  if (locations && CFGetTypeID(locations) == CFArrayGetTypeID()) {
    auto list = static_cast<CFArrayRef>(locations);
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
      CFTypeRef folder = CFArrayGetValueAtIndex(list, i);
      if (!folder || CFGetTypeID(folder) != CFStringGetTypeID()) continue;
      for (std::string& entry : pluginsInFolder(ACommandFilterUTF8(static_cast<CFStringRef>(folder))))
        pluginPaths_->push_back(std::move(entry));
    }
  }
  const std::string bundle = BundleFolder(bundle_);
  if (!bundle.empty())
    for (std::string& entry : pluginsInFolder(bundle + "/Contents/PlugIns"))
      pluginPaths_->push_back(std::move(entry));
  return *pluginPaths_;
}

void ACommandFilterPlugInManager::cacheExecutorsForPlugin(const std::string& path) {
  // This check has to precede objc_bundlePrincipalClass below, which loads the bundle's code.
  if (!ACommandFilterPlugInIsTrusted(path)) return;
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                                   static_cast<CFIndex>(path.size()), true));
  TRVCFOwner<CFBundleRef> bundle(url ? CFBundleCreate(nullptr, url) : nullptr);
  if (!bundle) return;
  // Bundles whose class is no executor stay loaded: the runtime keeps what
  // their code registered.
  objc::Class principal = objc::objc_bundlePrincipalClass(bundle);
  if (!principal || !objc::class_conformsToProtocol(principal, ACommandFilterExecutorProtocol())) return;
  CFTypeRef commands = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("SupportedCommands"));
  if (!commands || CFGetTypeID(commands) != CFArrayGetTypeID()) return;
  auto list = static_cast<CFArrayRef>(commands);
  for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
    CFTypeRef command = CFArrayGetValueAtIndex(list, i);
    if (!command || CFGetTypeID(command) != CFStringGetTypeID()) continue;
    executorsCache_.add(LowercaseKey(static_cast<CFStringRef>(command)), principal);
  }
}

objc::Class ACommandFilterPlugInManager::executorClassForCommand(CFStringRef command) {
  if (!command) return nullptr;
  const std::string key = LowercaseKey(command);
  // If the second of three bundles declares the command, the first two are processed and the third
  // stays untouched.
  for (;;) {
    if (objc::Class found = executorsCache_.find(key)) return found;
    const std::vector<std::string>& paths = pluginPaths();
    if (next_ >= paths.size()) return nullptr;
    // The position advances before the bundle is examined, so a rejected bundle is not tried again
    // and the loop must end.
    cacheExecutorsForPlugin(paths[next_++]);
  }
}
