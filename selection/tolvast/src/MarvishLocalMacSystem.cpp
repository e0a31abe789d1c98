// The older printing system's view: its queues come from one property list
// file, read anew on every call.
#include <Tolvast/HttpProbe.h>
#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <PrintCore/PrintCore.h>

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <string>

#include "CFText.h"

namespace tolvast {

namespace {

constexpr std::streamoff kMaxFileSize = 16 << 20;  // larger files are not read
// Guards gPreferencesPath, which SetPreferencesPath may replace while another thread reads it.
std::mutex gPathLock;
std::string gPreferencesPath = "/private/var/spool/printing/com.apple.printing.plist";

// The bytes of a file of at most kMaxFileSize bytes; false otherwise.
bool ReadSmallFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg gives -1 on failure. Both bounds are checked before the buffer is allocated, so an
  // oversized file costs no memory.
  if (size < 0 || size > kMaxFileSize) return false;
  in.seekg(0);
  bytes->assign(static_cast<size_t>(size), '\0');
  // A file that became shorter since it was measured makes the read fail, so half a file is not
  // handed on. An empty file counts as read.
  return static_cast<bool>(in.read(bytes->data(), size));
}

// The caller owns the result, which is null when the bytes are not a property list.
CFPropertyListRef ParsePlist(const UInt8* bytes, CFIndex length) {
  TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes, length));
  return data.get() ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr;
}

// Checked cast for values taken out of property lists: a missing value or one of another type
// becomes null. Null is tested first because CFGetTypeID needs an object. Nothing is retained, so
// the result lives only as long as its container.
template <class T>
T Typed(CFTypeRef value, CFTypeID type) {
  return value != nullptr && CFGetTypeID(value) == type ? static_cast<T>(value) : nullptr;
}

}  // namespace

MarvishLocalMacSystem::MarvishLocalMacSystem() { MarvishLocalMacSystem::resetListCounter(); }
MarvishLocalMacSystem::~MarvishLocalMacSystem() = default;

void MarvishLocalMacSystem::SetPreferencesPath(const char* path) {
  std::lock_guard<std::mutex> hold(gPathLock);
  gPreferencesPath = path;
}

// The text is copied under the lock into a string of the calling thread, so the pointer stays good
// after the lock is gone. It is valid until the same thread calls this again.
const char* MarvishLocalMacSystem::PreferencesPath() {
  std::lock_guard<std::mutex> hold(gPathLock);
  static thread_local std::string copy;
  copy = gPreferencesPath;
  return copy.c_str();
}

bool MarvishLocalMacSystem::isCurrentSystem() {
  struct stat st {};
  return stat(PreferencesPath(), &st) == 0;
}

bool MarvishLocalMacSystem::httpConnectionAvailable(CFStringRef address) {
  return address != nullptr && HttpPortReachable(Utf8(address).c_str(), /*resolveNames=*/true);
}

// Zero stands for the reference date itself, so any file modified after the start of 2001 counts
// as changed at the next check.
void MarvishLocalMacSystem::resetListCounter() { oldModifiedDate_ = 0; }

// Compares modification times instead of counting printers as the base class does. A file time of
// 978307260 becomes 60.0: the first call after a reset stores it and answers true, the next
// answers false. A missing file answers false and leaves the stored date alone.
bool MarvishLocalMacSystem::queueListChanged() {
  struct stat st {};
  if (stat(PreferencesPath(), &st) != 0) return false;
  // Seconds since 1 January 2001, the reference date.
  double modified = static_cast<double>(st.st_mtim.tv_sec) - 978307200.0 + st.st_mtim.tv_nsec / 1e9;
  if (!(oldModifiedDate_ < modified)) return false;
  oldModifiedDate_ = modified;
  return true;
}

// Returns a dictionary the caller must release. A file that is missing, too large, unparseable or
// of another shape gives an empty one, so callers can count and walk the result without a null
// check.
CFDictionaryRef MarvishLocalMacSystem::getRawPrinterInfoDict() {
  std::string bytes;
  CFDictionaryRef entries = nullptr;
  if (ReadSmallFile(PreferencesPath(), &bytes)) {
    TRVCFOwner<CFPropertyListRef> file(
        ParsePlist(reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    auto root = Typed<CFDictionaryRef>(file.get(), CFDictionaryGetTypeID());
    auto printers =
        Typed<CFDictionaryRef>(root ? CFDictionaryGetValue(root, CFSTR("com.apple.printingprefs.printers")) : nullptr,
                               CFDictionaryGetTypeID());
    // The printers dictionary belongs to the parsed file, which is released at the end of this
    // block; the copy keeps the entries alive beyond it.
    if (printers != nullptr) entries = CFDictionaryCreateCopy(nullptr, printers);
  }
  if (entries == nullptr) {
    entries = CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                 &kCFTypeDictionaryValueCallBacks);
  }
  return entries;
}

// Counts the raw entries, before the connection-type filter of getPrinterInfoDict, so it can be
// higher than the number of entries that method returns.
int MarvishLocalMacSystem::getPrinterCount() {
  TRVCFOwner<CFDictionaryRef> raw(getRawPrinterInfoDict());
  return static_cast<int>(CFDictionaryGetCount(raw));
}

// The whole type must match, whatever its case: "LPD" is supported, "lpd2" is not. An entry
// without a text type is not supported.
bool MarvishLocalMacSystem::isSupportedQueueType(CFDictionaryRef entry) {
  auto type = Typed<CFStringRef>(entry ? CFDictionaryGetValue(entry, CFSTR("PC WSItem Connection Type")) : nullptr,
                                 CFStringGetTypeID());
  if (type == nullptr) return false;
  for (CFStringRef supported :
       {CFSTR("lpd"), CFSTR("ipp"), CFSTR("usb"), CFSTR("qvwendrel"), CFSTR("socket"), CFSTR("appletalk")}) {
    if (CFStringCompare(type, supported, kCFCompareCaseInsensitive) == kCFCompareEqualTo) return true;
  }
  return false;
}

// Flattens one queue entry into a dictionary with short keys, which the caller must release. Until
// the nested address dictionary has been parsed nothing is stored, so an unreadable address gives
// an empty result, without even the name and protocol.
CFDictionaryRef MarvishLocalMacSystem::getInfoDictFrom(CFDictionaryRef entry) {
  CFMutableDictionaryRef info =
      CFDictionaryCreateMutable(nullptr, 7, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  auto data =
      Typed<CFDataRef>(entry ? CFDictionaryGetValue(entry, CFSTR("PC WSItem Address")) : nullptr, CFDataGetTypeID());
  if (data == nullptr) return info;
  // The address dictionary is property-list text in Mac OS Roman.
  TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data),
                                                       kCFStringEncodingMacRoman, false));
  if (text.get() == nullptr) return info;
  // The text is encoded again as UTF-8 so that ParsePlist gets bytes in an encoding the
  // property-list parser reads.
  std::string utf8 = Utf8(text);
  TRVCFOwner<CFPropertyListRef> parsed(
      ParsePlist(reinterpret_cast<const UInt8*>(utf8.data()), static_cast<CFIndex>(utf8.size())));
  auto address = Typed<CFDictionaryRef>(parsed.get(), CFDictionaryGetTypeID());
  if (address == nullptr) return info;
  // A missing value leaves its key out of the result. Types are not checked here, so readers must
  // check them, as PrintQueueMonitor::getName does.
  auto copy = [&](CFDictionaryRef from, CFStringRef fromKey, CFStringRef toKey) {
    CFTypeRef value = CFDictionaryGetValue(from, fromKey);
    if (value != nullptr) CFDictionarySetValue(info, toKey, value);
  };
  copy(entry, CFSTR("PC WSItem User Name"), CFSTR("name"));
  copy(entry, CFSTR("PC WSItem Connection Type"), CFSTR("protocol"));
  copy(address, CFSTR("MANUFACTURER:"), CFSTR("manufacturer"));
  copy(address, CFSTR("MODEL:"), CFSTR("model_name"));
  copy(address, CFSTR("PARAMS:"), CFSTR("params"));
  copy(address, CFSTR("SERN:"), CFSTR("serial"));
  copy(address, CFSTR("IPADDRESS:"), CFSTR("address"));
  auto uriText = Typed<CFStringRef>(CFDictionaryGetValue(address, CFSTR("Printer URI")), CFStringGetTypeID());
  TRVCFOwner<CFURLRef> uri(uriText ? CFURLCreateWithString(nullptr, uriText, nullptr) : nullptr);
  if (uri.get() != nullptr) {
    TRVCFOwner<CFStringRef> scheme(CFURLCopyScheme(uri));
    TRVCFOwner<CFStringRef> host(CFURLCopyHostName(uri));
    if (scheme.get() && host.get() && CFStringCompare(scheme, CFSTR("pap"), 0) == kCFCompareEqualTo) {
      CFDictionarySetValue(info, CFSTR("address"), host);
    }
  }
  return info;
}

CFDictionaryRef MarvishLocalMacSystem::getPrinterInfoDict() {
  TRVCFOwner<CFDictionaryRef> raw(getRawPrinterInfoDict());
  CFIndex count = CFDictionaryGetCount(raw);
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  // Fills two parallel arrays with borrowed pointers, valid while raw is alive.
  CFDictionaryGetKeysAndValues(raw, keys.data(), values.data());
  CFMutableDictionaryRef answer =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (CFIndex i = 0; i < count; ++i) {
    auto entry = Typed<CFDictionaryRef>(values[static_cast<size_t>(i)], CFDictionaryGetTypeID());
    if (entry == nullptr || !isSupportedQueueType(entry)) continue;
    TRVCFOwner<CFDictionaryRef> info(getInfoDictFrom(entry));
    // The answer retains info, so the owner can drop its own reference at the end of the turn. An
    // entry whose address could not be read is still listed, with an empty dictionary.
    CFDictionarySetValue(answer, keys[static_cast<size_t>(i)], info);
  }
  return answer;
}

// For the line *ModelName: "A1" the quotes are at 12 and 15, so two characters from 13 on are
// taken: A1. The line ends at a carriage return, a line feed or the end of the text, which keeps a
// quote from a later line out of the search. Without both quotes the answer is "UNKNOWN"; an empty
// pair gives an empty name.
std::string MarvishLocalMacSystem::ModelNameOfPPDText(const std::string& text) {
  size_t at = text.find("*ModelName");
  if (at == std::string::npos) return "UNKNOWN";
  size_t end = text.find_first_of("\r\n", at);
  std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // The quoted value of `*ModelName: "value"`; a line too short to hold one
  // has none.
  size_t open = line.find('"');
  size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
  if (close == std::string::npos) return "UNKNOWN";
  return line.substr(open + 1, close - open - 1);
}

// Each step that fails, from finding the printer to reading its PPD file, leaves the model at
// "UNKNOWN". The caller owns the returned string.
CFStringRef MarvishLocalMacSystem::getModelForPrinter(CFStringRef printerName) {
  std::string model = "UNKNOWN";
  PMPrinter printer = PMPrinterCreateFromPrinterID(printerName);
  if (printer != nullptr) {
    CFURLRef url = nullptr;
    if (PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, &url) == kPMNoError && url != nullptr) {
      char path[4096];
      std::string bytes;
      // Fails when the path does not fit the buffer, and the file is then not read.
      if (CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path) &&
          ReadSmallFile(path, &bytes)) {
        model = ModelNameOfPPDText(bytes);
      }
      CFRelease(url);
    }
    PMRelease(printer);
  }
  return CFStringCreateWithCString(nullptr, model.c_str(), kCFStringEncodingUTF8);
}

}  // namespace tolvast
