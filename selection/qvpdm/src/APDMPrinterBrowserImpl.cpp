/*
 * Finds printers through plug-in bundles and relays what they report to a delegate. The bundles
 * come from the framework's IOPlugIns folder, keyed by connection type; a browse creates an object
 * for each wanted type with a usable plug-in, and messages about printers come back through a
 * local message port. They arrive only while the port's run-loop source is scheduled and that loop
 * runs, so a browse schedules it when no loop was chosen before. One browse runs at a time:
 * stopping releases its objects, while the plug-in table and the port last until destruction.
 */
#include "APDMPrinterBrowserImpl.h"

#include <CoreFoundation/CFURL.h>

#include <CFStringText.h>

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <exception>

namespace qvpdm {

namespace {

// Registered without a creation function; instances come from the class below, which names this
// one as its parent.
OBJC_REGISTER_CLASS(kBrowserClass, {"APDMPrinterBrowser", nullptr, nullptr, {}, {}});
OBJC_REGISTER_CLASS(kBrowserImplClass, {"APDMPrinterBrowserImpl",
                                        "APDMPrinterBrowser",
                                        [] { return static_cast<objc::Object*>(new APDMPrinterBrowserImpl()); },
                                        {},
                                        {}});

constexpr size_t kMaxPlugins = 256;  // plug-in bundles looked at in the folder

// Info.plist values can have any property-list type, so a value that is not a string becomes null
// here instead of being cast blindly.
CFStringRef AsString(CFTypeRef v) {
  return v != nullptr && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

// The path is resolved against the URL's base, so it comes out absolute. A null URL, or a path too
// long for the buffer, gives an empty string.
std::string PathOf(CFURLRef url) {
  char path[PATH_MAX];
  return url != nullptr && CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)
             ? std::string(path)
             : std::string();
}

}  // namespace

APDMPrinterBrowser* APDMPrinterBrowser::create() {
  return static_cast<APDMPrinterBrowser*>(objc::class_createInstance(kBrowserImplClass));
}

// Created on the first call and kept for the life of the process, so it also keeps the discovery
// port's name from then on.
APDMPrinterBrowser* APDMPrinterBrowser::defaultPrinterBrowser() {
  static APDMPrinterBrowser* shared = create();
  return shared;
}

APDMPrinterBrowserImpl::APDMPrinterBrowserImpl() {
  CFStringRef name = PDMDiscoveryCreateMessagePortName();
  // The context carries a bare pointer to this object with no retain callback, so the port must be
  // invalidated before the object goes away.
  CFMessagePortContext context{0, this, nullptr, nullptr, nullptr};
  Boolean shouldFree = false;
  // A second browser of the process finds the name taken: no port.
  port_ = CFMessagePortCreateLocal(nullptr, name, printerDiscoveryCallBack, &context, &shouldFree);
  CFRelease(name);
  if (port_ != nullptr) source_ = CFMessagePortCreateRunLoopSource(nullptr, port_, 0);
}

APDMPrinterBrowserImpl::~APDMPrinterBrowserImpl() {
  for (objc::Object* connection : connections_)
    connection->release();
  for (auto& [type, bundle] : connectionPlugins_)
    CFRelease(bundle);
  if (mode_ != nullptr) CFRelease(mode_);
  if (source_ != nullptr) {
    // The run loop may hold its own reference to the source; invalidating takes it out of every
    // loop, which a release alone would not do.
    CFRunLoopSourceInvalidate(source_);
    CFRelease(source_);
  }
  if (port_ != nullptr) {
    CFMessagePortInvalidate(port_);
    CFRelease(port_);
  }
}

CFDictionaryRef APDMPrinterBrowserImpl::errorInfo(CFStringRef text) {
  const void* keys[] = {CFSTR("errorDescr")};
  const void* values[] = {text};
  return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// The error dictionary lives only for the delegate's call; a delegate that keeps it must retain
// it.
void APDMPrinterBrowserImpl::ReportNotBrowsing(CFStringRef text) {
  if (delegate_ == nullptr) return;
  CFDictionaryRef error = errorInfo(text);
  delegate_->printerBrowserDidNotBrowse(this, error);
  CFRelease(error);
}

void APDMPrinterBrowserImpl::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  runLoop_ = runLoop != nullptr ? runLoop : CFRunLoopGetCurrent();
  // The new mode is retained before the old one is released, so passing the stored mode again is
  // fine. A loop that is not running has no current mode; the null is then kept and the default
  // mode used below.
  CFStringRef chosen = mode != nullptr ? CFStringRef(CFRetain(mode)) : CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent());
  if (mode_ != nullptr) CFRelease(mode_);
  mode_ = chosen;
  if (source_ == nullptr) {
    ReportNotBrowsing(CFSTR("Failed register discovery run loop source"));
    return;
  }
  CFRunLoopAddSource(runLoop_, source_, mode_ != nullptr ? mode_ : kCFRunLoopDefaultMode);
}

// Works on the loop and mode given, or the caller's current ones, not on those remembered by
// scheduleInRunLoop.
void APDMPrinterBrowserImpl::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  CFRunLoopRef loop = runLoop != nullptr ? runLoop : CFRunLoopGetCurrent();
  CFStringRef current = mode != nullptr ? CFStringRef(CFRetain(mode)) : CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent());
  CFStringRef from = current != nullptr ? current : kCFRunLoopDefaultMode;
  if (source_ != nullptr && CFRunLoopContainsSource(loop, source_, from)) CFRunLoopRemoveSource(loop, source_, from);
  if (current != nullptr) CFRelease(current);
}

const std::vector<std::pair<std::string, CFBundleRef>>& APDMPrinterBrowserImpl::connectionPluginDict() {
  if (pluginsListed_) return connectionPlugins_;
  // Set before the search, so a missing folder or an empty result is remembered too and the disk
  // is read once per browser.
  pluginsListed_ = true;
  CFBundleRef framework = objc::objc_bundleForClass(kBrowserImplClass);
  CFURLRef resources = framework != nullptr ? CFBundleCopyResourcesDirectoryURL(framework) : nullptr;
  std::string folder = PathOf(resources);
  if (resources != nullptr) CFRelease(resources);
  if (folder.empty()) return connectionPlugins_;
  folder += "/IOPlugIns";
  // Bundles in name order: of two with one type, the later one stays.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      // The name needs something before the suffix: "A.plugin" has 8 characters and passes,
      // ".plugin" has 7 and does not. The cap counts names as the folder yields them, before
      // sorting.
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".plugin") == 0 && names.size() < kMaxPlugins)
        names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = url != nullptr ? CFBundleCreate(nullptr, url) : nullptr;
    if (url != nullptr) CFRelease(url);
    if (bundle == nullptr) continue;
    std::string type =
        cftext::UTF8(AsString(CFBundleGetValueForInfoDictionaryKey(bundle, kPDMConnTypeInfoDictionaryKey)), '?');
    if (type.empty()) {
      CFRelease(bundle);
      continue;
    }
    auto same = std::find_if(connectionPlugins_.begin(), connectionPlugins_.end(),
                             [&](const auto& entry) { return entry.first == type; });
    // The replacement keeps the first bundle's place in the list: with A.plugin and C.plugin both
    // of type "Test" and B.plugin of type "Other", the order is Test (from C), Other. The table
    // owns one reference per entry, so the displaced bundle is released.
    if (same != connectionPlugins_.end()) {
      CFRelease(same->second);
      same->second = bundle;
    } else {
      connectionPlugins_.emplace_back(type, bundle);
    }
  }
  return connectionPlugins_;
}

// The bundle is borrowed from the table; callers must not release it.
CFBundleRef APDMPrinterBrowserImpl::PluginFor(CFStringRef type) {
  std::string wanted = cftext::UTF8(type, '?');
  for (const auto& [name, bundle] : connectionPluginDict())
    if (name == wanted) return bundle;
  return nullptr;
}

// The caller owns the array. Its order is the table's order, which is also the order in which
// browse() starts the plug-ins.
CFArrayRef APDMPrinterBrowserImpl::availableConnectionTypes() {
  CFMutableArrayRef types = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const auto& [name, bundle] : connectionPluginDict()) {
    CFStringRef type = AsString(CFBundleGetValueForInfoDictionaryKey(bundle, kPDMConnTypeInfoDictionaryKey));
    if (type != nullptr) CFArrayAppendValue(types, type);
  }
  return types;
}

// The type itself is the key looked up in the plug-in's localized strings. The caller owns the
// result; a null type or one without a plug-in gives null.
CFStringRef APDMPrinterBrowserImpl::displayNameForConnectionType(CFStringRef type) {
  CFBundleRef bundle = type != nullptr ? PluginFor(type) : nullptr;
  return bundle != nullptr ? CFBundleCopyLocalizedString(bundle, type, CFSTR(""), nullptr) : nullptr;
}

void APDMPrinterBrowserImpl::browse() {
  CFArrayRef types = availableConnectionTypes();
  browseForConnectionTypes(types);
  CFRelease(types);
}

// A null array still starts a browse: the delegate is told and stop() is needed before the next
// one, but no plug-in runs.
void APDMPrinterBrowserImpl::browseForConnectionTypes(CFArrayRef types) {
  if (source_ == nullptr) {
    ReportNotBrowsing(CFSTR("Cant register browser port"));
    return;
  }
  if (browsing_) {
    ReportNotBrowsing(CFSTR("Browsing already started"));
    return;
  }
  // Set before the delegate is called, so a browse started from within printerBrowserWillStart is
  // refused instead of nesting.
  browsing_ = true;
  if (runLoop_ == nullptr) scheduleInRunLoop(nullptr, nullptr);
  if (delegate_ != nullptr) delegate_->printerBrowserWillStart(this);
  static const objc::SEL browseSel = objc::sel_registerName("browseWithBrowser:inRunLoop:forMode:");
  for (CFIndex i = 0; types != nullptr && i < CFArrayGetCount(types); ++i) {
    CFStringRef type = AsString(CFArrayGetValueAtIndex(types, i));
    CFBundleRef bundle = type != nullptr ? PluginFor(type) : nullptr;
    if (bundle == nullptr) continue;
    // The class name sits one level down in the Info.plist: the services dictionary holds it under
    // the browser class key.
    CFTypeRef services = CFBundleGetValueForInfoDictionaryKey(bundle, kPDMServicesInfoDictionaryKey);
    CFStringRef className =
        services != nullptr && CFGetTypeID(services) == CFDictionaryGetTypeID()
            ? AsString(CFDictionaryGetValue(static_cast<CFDictionaryRef>(services), kPDMBrowserClassInfoDictionaryKey))
            : nullptr;
    // The executable has to be loaded before the class lookup, because a plug-in's classes
    // register themselves when it loads.
    if (className == nullptr || !CFBundleLoadExecutable(bundle)) continue;
    objc::Class cls = objc::objc_getClass(cftext::UTF8(className, '?').c_str());
    objc::Object* connection = cls != nullptr ? objc::class_createInstance(cls) : nullptr;
    if (connection == nullptr) continue;
    try {
      // The run loop and the mode pass as plain pointers ("^v").
      objc::Send<void, objc::Object*, void*, const void*>(connection, browseSel, this, runLoop_, mode_);
    } catch (const std::exception&) {
      // A class that does not browse is skipped like a missing one.
      connection->release();
      continue;
    }
    // Only objects that accepted the browse message are kept, so stop() never reaches one that was
    // skipped.
    connections_.push_back(connection);
  }
}

void APDMPrinterBrowserImpl::stop() {
  static const objc::SEL stopSel = objc::sel_registerName("stop");
  for (objc::Object* connection : connections_) {
    // A plug-in that throws must not keep the others from being stopped.
    try {
      objc::Send<void>(connection, stopSel);
    } catch (const std::exception&) {
    }
  }
  // The delegate hears of the stop while the objects still exist and browsing_ is still set, so a
  // new browse started from this call is refused.
  if (delegate_ != nullptr) delegate_->printerBrowserDidStop(this);
  for (objc::Object* connection : connections_)
    connection->release();
  connections_.clear();
  browsing_ = false;
}

// Runs on the loop where the source is scheduled. Messages with other identifiers are dropped
// before their data is parsed, and the sender gets no reply data in any case.
CFDataRef APDMPrinterBrowserImpl::printerDiscoveryCallBack(CFMessagePortRef, SInt32 msgid, CFDataRef data, void* info) {
  auto* browser = static_cast<APDMPrinterBrowserImpl*>(info);
  APDMPrinterBrowserDelegate* delegate = browser->delegate();
  if (msgid != kPDMPrintersFoundMessage && msgid != kPDMPrintersRemovedMessage) return nullptr;
  CFPropertyListRef printers =
      data != nullptr ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr)
                      : nullptr;
  // The delegate receives null when the data is absent or no property list, and the top-level type
  // is unchecked, so it must test both. The list is released after the call.
  if (delegate != nullptr) {
    if (msgid == kPDMPrintersFoundMessage)
      delegate->printerBrowserDidFindPrinters(browser, printers);
    else
      delegate->printerBrowserDidRemovePrinters(browser, printers);
  }
  if (printers != nullptr) CFRelease(printers);
  return nullptr;
}

}  // namespace qvpdm
