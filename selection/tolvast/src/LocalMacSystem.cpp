/*
 * Gives the program one object through which it asks about the machine's printers. thisSystem
 * picks the implementation by looking at the file system: a plug-in bundle's class where /etc/cups
 * exists, otherwise MarvishLocalMacSystem where its preferences file exists. The methods here are
 * the general versions, which ask the printing framework or give fixed answers. queueListChanged
 * goes through thisSystem for its count, but keeps the last count in the object it is called on.
 */
#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <PrintCore/PrintCore.h>

#include <sys/stat.h>

namespace tolvast {

OBJC_REGISTER_CLASS(kLocalMacSystemClass, {"LocalMacSystem", nullptr, nullptr, {}, {}});
OBJC_REGISTER_CLASS(kMarvishLocalMacSystemClass,
                    {"MarvishLocalMacSystem",
                     "LocalMacSystem",
                     [] { return static_cast<objc::Object*>(new MarvishLocalMacSystem()); },
                     {},
                     {}});

namespace {
bool PathExists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}
LocalMacSystem* gSystem = nullptr;
}  // namespace

// The qualified call names this class's version; an override in a derived class could not run yet
// during base construction, so MarvishLocalMacSystem resets its own state in its own constructor.
LocalMacSystem::LocalMacSystem() { LocalMacSystem::resetListCounter(); }

LocalMacSystem::~LocalMacSystem() {
  if (defaultPrinterName_ != nullptr) CFRelease(defaultPrinterName_);
}

LocalMacSystem* LocalMacSystem::thisSystem() {
  // Only success is remembered. After a null result the next call repeats the whole search.
  if (gSystem != nullptr) return gSystem;
  objc::Object* made = nullptr;
  // This test comes first and is final: if the directory exists but the bundle cannot be used, the
  // answer is null and the preferences file is not tried.
  if (PathExists("/etc/cups")) {
    TRVCFOwner<CFURLRef> plugIns(CFBundleCopyBuiltInPlugInsURL(CFBundleGetMainBundle()));
    if (plugIns.get() == nullptr) return nullptr;
    TRVCFOwner<CFURLRef> url(CFURLCreateCopyAppendingPathComponent(nullptr, plugIns, CFSTR("Brannock.bundle"), true));
    TRVCFOwner<CFBundleRef> bundle(url.get() ? CFBundleCreate(nullptr, url) : nullptr);
    if (bundle.get() == nullptr) return nullptr;
    objc::Class cls = objc::objc_bundlePrincipalClass(bundle);
    if (cls == nullptr) return nullptr;
    made = objc::class_createInstance(cls);
    // The bundle's code stays loaded for the object's life: the process's.
    bundle.release();
  } else if (PathExists(MarvishLocalMacSystem::PreferencesPath())) {
    made = objc::class_createInstance(objc::objc_getClass("MarvishLocalMacSystem"));
  }
  auto* system = dynamic_cast<LocalMacSystem*>(made);
  // An object of an unrelated class fails the cast and is released here, since nobody else holds
  // it.
  if (system == nullptr && made != nullptr) made->release();
  gSystem = system;
  return gSystem;
}

bool LocalMacSystem::httpConnectionAvailable(CFStringRef) { return false; }

// No count is -1, so the next queueListChanged answers true even when there are 0 printers.
void LocalMacSystem::resetListCounter() { lastCount_ = -1; }

bool LocalMacSystem::queueListChanged() {
  LocalMacSystem* system = thisSystem();
  int count = system != nullptr ? system->getPrinterCount() : 0;
  if (count == lastCount_) return false;
  lastCount_ = count;
  return true;
}

int LocalMacSystem::getPrinterCount() {
  CFArrayRef names = getPrinterNames();
  if (names == nullptr) return 0;
  int count = static_cast<int>(CFArrayGetCount(names));
  CFRelease(names);
  return count;
}

// The printing framework's printer list; nil when it cannot be had.
CFArrayRef LocalMacSystem::getPrinterNames() {
  PMPrintSession session = nullptr;
  if (PMCreateSession(&session) != kPMNoError) return nullptr;
  CFArrayRef list = nullptr;
  if (PMSessionCreatePrinterList(session, &list, nullptr, nullptr) != kPMNoError) list = nullptr;
  // The session is released whether or not the list was made. The list belongs to the caller, as
  // getPrinterCount shows by releasing it.
  PMRelease(session);
  return list;
}

CFDictionaryRef LocalMacSystem::getPrinterInfoDict() {
  return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

int LocalMacSystem::getStateOfPrinterQueue(CFStringRef) { return 1; }

void LocalMacSystem::setDefaultPrinterName(CFStringRef name) {
  // Copying before the release keeps the call correct when the name passed in is the stored string
  // itself. Null clears the name.
  CFStringRef copy = name != nullptr ? CFStringCreateCopy(nullptr, name) : nullptr;
  if (defaultPrinterName_ != nullptr) CFRelease(defaultPrinterName_);
  defaultPrinterName_ = copy;
}

CFStringRef LocalMacSystem::getLocaleString() {
  TRVCFOwner<CFLocaleRef> locale(CFLocaleCopyCurrent());
  CFStringRef id = locale.get() ? CFLocaleGetIdentifier(locale) : nullptr;
  // Holds 29 bytes and the terminator. Without an identifier the zeroed buffer yields an empty
  // string; the caller owns the result.
  char buffer[30] = {};
  if (id != nullptr) CFStringGetCString(id, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return CFStringCreateWithCString(nullptr, buffer, kCFStringEncodingUTF8);
}

}  // namespace tolvast
