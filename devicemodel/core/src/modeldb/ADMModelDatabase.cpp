// The model database: tables, the handler of each file, property-list
// trees merged with their parent chains.
#include <Core/DMLog.h>
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfoFormat.h>
#include <Core/DMPlugInManager.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>

#include "log/DMLogFiles.h"
#include "modeldb/DMParentChain.h"
#include "modeldb/ModelInfoHandlers.h"
#include "support/DMText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

extern "C" {
// Turns a file name and a table into a tree of model info. The manager finds the table's folder
// and the file's real name, reads and deciphers the file, and caches the handler that the factory
// picks by the format of the clear bytes. A property-list handler builds its tree at the first
// newInfo, asking the manager for its parent in the same table and merging the parent's tree
// beneath its own. Building holds the process-wide build lock and takes the manager's mutex inside
// it, so no tree may be built while that mutex is held.
const CFStringRef kDMParentNameKey = CFSTR("Parent");
const CFStringRef kDMRemoveKey = CFSTR("removedKeys");
const CFStringRef kDMModelInfoTableLocationDidChangeNotification =
    CFSTR("kDMModelInfoTableLocationDidChangeNotification");
const CFStringRef kDMModelInfoChangedTableKey = CFSTR("changedTable");
const CFStringRef kDMPathToModelInfoFilesKey = CFSTR("pathToModelInfoFiles");
}

namespace {

OBJC_REGISTER_CLASS(kADMPrivateModelInfoManager, {"ADMPrivateModelInfoManager", nullptr, nullptr, {}, {}});
OBJC_REGISTER_CLASS(kADMPlistModelInfoHandler, {"ADMPlistModelInfoHandler", nullptr, nullptr, {}, {}});

// A model-info file is a few kilobytes; a file over 1 MB is refused
// unread (a property list costs many times its size once read).
constexpr off_t kMaxFileBytes = 1 << 20;
// Parent chains are a few files long; a longer one is refused like a loop.
constexpr std::size_t kMaxParentChain = 32;
// Nested dictionaries merged at most this deep.
constexpr int kMaxMergeDepth = 64;

// Trees are built under one process-wide lock, child file first, each
// once: a Parent chain through several files never takes locks in two
// orders. The files the calling thread is building, child first: a chain
// that comes back to one of them (or grows past any real chain) gives no
// tree, for every file on it.
std::vector<const ADMModelInfoHandler*>& BuildChain() {
  thread_local std::vector<const ADMModelInfoHandler*> chain;
  return chain;
}
// Stays set while the calling thread unwinds, so that every file still on the chain sees it; the
// outermost LeaveParentChain clears it.
bool& ChainBroken() {
  thread_local bool broken = false;
  return broken;
}

void Log(CFStringRef level, CFStringRef format, CFTypeRef a = nullptr, CFTypeRef b = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(level, format, a, b);
}

// Fails for a file that is missing, not regular, too large or shorter than expected; tooLarge
// singles out the one case the caller reports differently. After a failure bytes may hold a
// partial read, so the caller must discard it.
bool ReadFile(const std::string& path, std::string& bytes, bool& tooLarge) {
  tooLarge = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Checked on the open descriptor, so type and size belong to the very file that is read, even if
  // the path is replaced meanwhile.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A file of exactly 1 << 20 = 1048576 bytes still passes.
  tooLarge = ok && st.st_size > kMaxFileBytes;
  ok = ok && !tooLarge;
  if (ok) {
    // No more than the size found: a file that grows meanwhile is cut there.
    bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
      // A signal interrupted the read before any byte came; nothing is lost by trying again.
      if (got < 0 && errno == EINTR) continue;
      // Zero means the file ended before the size found above, which counts as a failure like a
      // read error.
      if (got <= 0)
        ok = false;
      else
        done += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  return ok;
}

std::string ResourcesFolder() {
  TRVCFOwner<CFStringRef> plugIns(ADMPlugInManager::copyPlugInFolder());  // <resources>/PlugIns
  if (!plugIns) return {};
  std::string folder = dmcore::UTF8(plugIns);
  const std::string suffix = "/PlugIns";
  // Cuts by length alone and relies on the path ending in the suffix: "/x/PlugIns" has 10
  // characters, less 8 leaves "/x".
  if (folder.size() >= suffix.size()) folder.resize(folder.size() - suffix.size());
  return folder;
}

// Fills own with what it lacks from parent and applies own's list of removed keys. With own {a: 1,
// removedKeys: [b]} and parent {b: 2, c: 3}, b and c are added first, then b and the list go,
// leaving {a: 1, c: 3}. The parent dictionary is not changed.
CFMutableDictionaryRef MergeAt(CFMutableDictionaryRef own, CFDictionaryRef parent, int depth) {
  // The outermost call has depth 0, so dictionaries are merged down to depth 64; below that the
  // own value stands as it is.
  if (depth > kMaxMergeDepth) return own;
  const CFIndex n = CFDictionaryGetCount(parent);
  std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
  CFDictionaryGetKeysAndValues(parent, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    const void* key = keys[static_cast<std::size_t>(i)];
    CFTypeRef parentValue = values[static_cast<std::size_t>(i)];
    CFTypeRef ownValue = CFDictionaryGetValue(own, key);
    if (!ownValue) {
      // The value is shared with the parent's tree, not copied, so it must not be changed in place
      // later.
      CFDictionarySetValue(own, key, parentValue);
    } else if (CFGetTypeID(ownValue) == CFDictionaryGetTypeID() &&
               CFGetTypeID(parentValue) == CFDictionaryGetTypeID()) {
      // The own side's dictionaries were read mutable; merge into a copy
      // all the same, so that nothing shared with another tree changes.
      TRVCFOwner<CFMutableDictionaryRef> copy(
          CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(ownValue)));
      MergeAt(copy, static_cast<CFDictionaryRef>(parentValue), depth + 1);
      CFDictionarySetValue(own, key, copy);
    }
    // A dictionary against something else cannot merge: the own value stays.
  }
  // This has to follow the loop: applied earlier, the list would miss the keys that come from the
  // parent.
  CFTypeRef removed = CFDictionaryGetValue(own, kDMRemoveKey);
  if (removed) {
    if (CFGetTypeID(removed) == CFArrayGetTypeID()) {
      CFArrayRef list = static_cast<CFArrayRef>(removed);
      for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
        CFDictionaryRemoveValue(own, CFArrayGetValueAtIndex(list, i));
    }
    // The list goes even when it is not an array, so it does not show up as an entry of the merged
    // dictionary.
    CFDictionaryRemoveValue(own, kDMRemoveKey);
  }
  return own;
}

}  // namespace

// Parent chains.

std::recursive_mutex& dmcore::ModelBuildLock() {
  // Recursive because a child's newInfo calls its parent's while holding it. It is not freed, so
  // it stays usable until the process ends.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

// Puts the handler on the calling thread's chain. After true the caller must call LeaveParentChain
// once; after false nothing was pushed and it must not.
bool dmcore::EnterParentChain(const ADMModelInfoHandler* handler, CFStringRef table) {
  auto& chain = BuildChain();
  // If A names B and B names A, the chain is A, B when A comes again, and it is refused. The
  // length check refuses the 33rd file of a chain.
  if (std::find(chain.begin(), chain.end(), handler) != chain.end() || chain.size() >= kMaxParentChain) {
    Log(CFSTR("errors"), CFSTR("ModelInfo: the Parent chain of a file in '%@' table comes back to it or does not end"),
        table);
    ChainBroken() = true;
    return false;
  }
  chain.push_back(handler);
  return true;
}

// For a parent whose tree was already found broken: its newInfo gives null without entering the
// chain, so nothing else would tell the child.
void dmcore::MarkParentChainBroken() { ChainBroken() = true; }

bool dmcore::LeaveParentChain() {
  auto& chain = BuildChain();
  chain.pop_back();
  // Read before the reset below. For A and B naming each other, B leaves first and gets true, then
  // A gets true too, and with the chain empty the flag is cleared for the thread's next build.
  const bool broken = ChainBroken();
  if (chain.empty()) ChainBroken() = false;
  return broken;
}

// Handlers.

ADMPlistModelInfoHandler::ADMPlistModelInfoHandler(CFDataRef data, CFStringRef table)
    : _table(table ? static_cast<CFStringRef>(CFRetain(table)) : nullptr),
      _data(data ? static_cast<CFDataRef>(CFRetain(data)) : nullptr) {}

ADMPlistModelInfoHandler::~ADMPlistModelInfoHandler() = default;

CFMutableDictionaryRef ADMPlistModelInfoHandler::mergeModelInfo(CFMutableDictionaryRef own, CFDictionaryRef parent) {
  // Without a parent there is nothing to merge, and own comes back unchanged, its list of removed
  // keys included.
  if (!own || !parent) return own;
  return MergeAt(own, parent, 0);
}

ADMInfo* ADMPlistModelInfoHandler::newInfo() {
  std::lock_guard<std::recursive_mutex> guard(dmcore::ModelBuildLock());
  if (!_built) {
    // Refused when this handler is already being built further up the thread's chain, or the chain
    // is too long. _built stays unset, so an outer call can still finish its work.
    if (!dmcore::EnterParentChain(this, _table)) return nullptr;
    // Mutable containers are needed because the merge writes straight into this dictionary.
    TRVCFOwner<CFPropertyListRef> plist(
        _data ? CFPropertyListCreateWithData(nullptr, _data, kCFPropertyListMutableContainers, nullptr, nullptr)
              : nullptr);
    // Takes the raw bytes out of the handler, to be freed at the end of this build; they are
    // parsed once.
    TRVCFOwner<CFDataRef> parsed(std::move(_data));
    CFTypeRef parentName = plist && CFGetTypeID(plist) == CFDictionaryGetTypeID()
                               ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), kDMParentNameKey)
                               : nullptr;
    // Without a Parent entry that is a string, the file stands on its own.
    if (parentName && CFGetTypeID(parentName) == CFStringGetTypeID()) {
      ADMModelInfoHandler* parent = ADMPrivateModelInfoManager::sharedManager()->modelInfoHandlerForFile(
          static_cast<CFStringRef>(parentName), _table);
      // Recurses up the chain: the parent's tree arrives already merged with its own parents. A
      // parent that cannot be found gives null, and the file keeps just its own entries.
      ObjectOwner<ADMInfo> parentInfo(parent ? parent->newInfo() : nullptr);
      if (parent && parent->onBrokenChain()) dmcore::MarkParentChainBroken();  // built before, on the broken chain
      CFTypeRef parentValue = parentInfo ? parentInfo->value() : nullptr;
      if (parentValue && CFGetTypeID(parentValue) == CFDictionaryGetTypeID()) {
        mergeModelInfo(static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.get())),
                       static_cast<CFDictionaryRef>(parentValue));
      }
    }
    // Must come after the parent's newInfo, so that a break found anywhere above is seen here.
    if (dmcore::LeaveParentChain()) {
      // Marked as built in the broken case too: later calls give null at once and do not walk the
      // chain again.
      _built = true;
      _broken = true;
      return nullptr;
    }
    _root = std::move(plist);
    _built = true;
  }
  // A file that does not parse still gives a node, over nothing; a file on
  // a broken chain gives none.
  if (_broken) return nullptr;
  // Each call gives a new element that the caller owns; all of them stand over the same _root.
  return new ADMPlistInfoElement(nullptr, _root);
}

// Chooses by the bytes, not by the file's name. Null data, as after a failed deciphering, counts
// as an unknown format and gives null.
ADMModelInfoHandler* ADMModelInfoHandlerFactory::newHandlerForData(CFDataRef data, CFStringRef table) {
  const DMModelInfoFormat format =
      data ? DMModelInfoFormatForBytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                       static_cast<std::size_t>(CFDataGetLength(data)))
           : kDMModelInfoFormatUnknown;
  if (format == kDMModelInfoFormatPlist) return new ADMPlistModelInfoHandler(data, table);
  if (format == kDMModelInfoFormatXML) return new ADMXMLModelInfoHandler(data, table);
  Log(CFSTR("warnings"), CFSTR("ModelInfo: unknown format of the model info file in '%@' table"), table);
  return nullptr;
}

// The manager.

ADMPrivateModelInfoManager::ADMPrivateModelInfoManager() : _secureData(new ADMSecureData()), _infoFileManager(nullptr) {
  const std::string own = ResourcesFolder() + "/DMF";
  // Uses _secureData, which the initialiser list has already created. Family names therefore come
  // from the DMF folder in the resources, wherever other tables are registered.
  _infoFileManager = new ADMInfoFileManager(TRVCFOwner<CFStringRef>(dmcore::NewString(own)), _secureData);
}

ADMPrivateModelInfoManager* ADMPrivateModelInfoManager::sharedManager() {
  static ADMPrivateModelInfoManager* manager = new ADMPrivateModelInfoManager();
  return manager;
}

bool ADMPrivateModelInfoManager::isValidTableLocation(CFStringRef path) {
  std::string folder;
  struct stat st;
  // stat follows links, so a link to a folder is a valid location.
  return dmcore::UTF8(path, folder) && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ADMPrivateModelInfoManager::postTableLocationChangeNotification(CFStringRef table) {
  const void* keys[] = {kDMModelInfoChangedTableKey};
  const void* values[] = {table};
  TRVCFOwner<CFDictionaryRef> info(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                       kDMModelInfoTableLocationDidChangeNotification, nullptr, info, true);
}

// Gives true when the location is stored or was the table's location already. Observers are told
// just in the first case.
bool ADMPrivateModelInfoManager::registerTable(CFStringRef table, CFStringRef location) {
  if (!table || !location) {
    Log(CFSTR("errors"), CFSTR("ModelInfo: Invalid parameters for registering table location"));
    return false;
  }
  // copyModelInfoPathForTable answers this name with the resources folder before it looks at
  // registered locations, so a registration would have no effect.
  if (CFEqual(table, kDMFKey)) {
    Log(CFSTR("warnings"), CFSTR("ModelInfo: attempt to register location of table with the reserved name."));
    return false;
  }
  const std::string name = dmcore::UTF8(table), folder = dmcore::UTF8(location);
  {
    std::lock_guard<std::mutex> guard(_lock);
    auto found = _registeredLocations.find(name);
    // The same location again is a success without a notification, which spares observers a
    // needless reload.
    if (found != _registeredLocations.end() && found->second == folder) return true;
    if (!isValidTableLocation(location)) {
      Log(CFSTR("warnings"), CFSTR("ModelInfo: attempt to register invalid location '%@' of the table '%@'"), location,
          table);
      return false;
    }
    _registeredLocations[name] = folder;
  }
  // Posted after the lock: observers may ask the manager at once.
  postTableLocationChangeNotification(table);
  return true;
}

// The reserved table lies in the resources, a registered one where it was registered, and any
// other in the default folder beneath the log files' root. The result does not include the table's
// name; modelInfoHandlerForFile appends it.
CFStringRef ADMPrivateModelInfoManager::copyModelInfoPathForTable(CFStringRef table) {
  const std::string name = dmcore::UTF8(table);
  if (table && CFEqual(table, kDMFKey)) return dmcore::NewString(ResourcesFolder());
  {
    std::lock_guard<std::mutex> guard(_lock);
    auto found = _registeredLocations.find(name);
    if (found != _registeredLocations.end()) return dmcore::NewString(found->second);
  }
  return dmcore::NewString(dmcore::Root() + "/Library/Application Support/qv/dmf/ModelDatabase");
}

CFStringRef ADMPrivateModelInfoManager::copyFamilyNameForModel(CFStringRef model) {
  return _infoFileManager->copyFamilyNameForModel(model);
}

// Gives a handler that belongs to the cache, so callers must not release it. Failures are not
// cached: a file that appears later is found by the next call.
ADMModelInfoHandler* ADMPrivateModelInfoManager::modelInfoHandlerForFile(CFStringRef file, CFStringRef table) {
  if (!file || !table) {
    Log(CFSTR("errors"),
        CFSTR("ModelInfo: model info manager cannot create a mode info handler for unknown file or table (file '%@', "
              "table '%@')"),
        file, table);
    return nullptr;
  }
  const std::string tableName = dmcore::UTF8(table), fileName = dmcore::UTF8(file);
  ADMModelInfoHandler* handler = nullptr;
  {
    // Released again before the file is read and deciphered, so slow work on one file does not
    // hold up lookups of others.
    std::lock_guard<std::mutex> guard(_lock);
    auto cached = _infoHandlerCache[tableName].find(fileName);
    if (cached != _infoHandlerCache[tableName].end()) handler = cached->second;
  }
  if (!handler) {
    TRVCFOwner<CFStringRef> real(_infoFileManager->copyRealFileNameForFile(file));
    if (!real) return nullptr;
    TRVCFOwner<CFStringRef> folder(copyModelInfoPathForTable(table));
    // For table "T" in folder "/d" this is "/d/T/" followed by the enciphered name.
    const std::string path = dmcore::UTF8(folder) + "/" + tableName + "/" + dmcore::UTF8(real);
    std::string stored;
    bool tooLarge = false;
    if (!ReadFile(path, stored, tooLarge)) stored.clear();  // a missing file reads as no bytes
    if (tooLarge) {
      Log(CFSTR("errors"), CFSTR("ModelInfo: file '%@' in '%@' table is larger than any model info file"), file, table);
      return nullptr;
    }
    // Stored files must be enciphered: bytes that already read as a property list or XML are
    // refused instead of being used as they are.
    if (DMModelInfoFormatForBytes(stored.data(), stored.size()) != kDMModelInfoFormatUnknown) {
      Log(CFSTR("warnings"), CFSTR("ModelInfo: not encrypted contents of file '%@' in '%@' table"), file, table);
      return nullptr;
    }
    // Missing, unreadable and empty files all end here, without a log message.
    if (stored.empty()) return nullptr;
    // The stored bytes are only read through while deciphered: borrowed, not copied.
    TRVCFOwner<CFDataRef> secret(CFDataCreateWithBytesNoCopy(nullptr, reinterpret_cast<const UInt8*>(stored.data()),
                                                             static_cast<CFIndex>(stored.size()), kCFAllocatorNull));
    TRVCFOwner<CFDataRef> clear(_secureData->decryptData(secret, ADMSecureData::kContentsCipher));
    secret = TRVCFOwner<CFDataRef>();
    ObjectOwner<ADMModelInfoHandler> made(ADMModelInfoHandlerFactory::newHandlerForData(clear, table));
    clear = TRVCFOwner<CFDataRef>();
    if (!made) {
      Log(CFSTR("errors"), CFSTR("ModelInfo: cannot get an info file handler for file '%@' in '%@' table"), file,
          table);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(_lock);
    // Looked up again because the lock was free in between. Whichever thread fills the slot first,
    // all get the same handler, and the loop check in EnterParentChain depends on that, as it
    // compares pointers.
    auto& slot = _infoHandlerCache[tableName][fileName];
    if (!slot) slot = made.take();  // the cache owns it; when another thread was first, `made` goes
    handler = slot;
  }
  return handler;
}
