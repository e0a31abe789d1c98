// The names that cross the framework's boundary: Info.plist and printer
// dictionary keys, and the discovery port's name.
#include <qvpdm/PrinterBrowser.h>

#include <unistd.h>

namespace qvpdm {

// Read from a plug-in's Info.plist. The connection type is a top-level string; the browser class
// is looked up inside the services dictionary.
const CFStringRef kPDMConnTypeInfoDictionaryKey = CFSTR("PDMConnType");
const CFStringRef kPDMServicesInfoDictionaryKey = CFSTR("PDMServices");
const CFStringRef kPDMBrowserClassInfoDictionaryKey = CFSTR("PDMBrowserClass");
// Entries of one printer's dictionary, read by the accessors at the end, which accept string
// values only.
const CFStringRef kPDMModelNameKey = CFSTR("Model");
const CFStringRef kPDMUserFriendlyNameKey = CFSTR("UserFriendlyName");
const CFStringRef kPDMPrinterAddressKey = CFSTR("PrinterAddress");
const CFStringRef kPDMDeviceIDKey = CFSTR("DeviceID");
const CFStringRef kPDMDeviceURIKey = CFSTR("DeviceURI");
const CFStringRef kPDMConnectionTypeKey = CFSTR("ConnectionType");
const CFStringRef kPDMParamsKey = CFSTR("Params");

namespace {
const CFStringRef kPDMDiscoveryMessagePortNamePrefix = CFSTR("com.trv.qvpdm.printer.discovery");
}

// Browser and plug-ins both call this, and share a process, so the process ID makes them meet at
// one port while other processes get their own. In process 412 the name ends in "-412". The caller
// releases the result.
CFStringRef PDMDiscoveryCreateMessagePortName() {
  CFStringRef name = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@-%d"), kPDMDiscoveryMessagePortNamePrefix,
                                              static_cast<int>(::getpid()));
  // A copy rather than the constant itself, so that the caller's release stays balanced.
  return name != nullptr ? name : CFStringCreateCopy(nullptr, kPDMDiscoveryMessagePortNamePrefix);
}

namespace {
// The string is borrowed from the dictionary and lives no longer than it does. A missing key and a
// value of another type both give null.
CFStringRef Entry(CFDictionaryRef printer, CFStringRef key) {
  // Printers come out of a received property list, where an item may be something other than a
  // dictionary.
  if (printer == nullptr || CFGetTypeID(printer) != CFDictionaryGetTypeID()) return nullptr;
  CFTypeRef v = CFDictionaryGetValue(printer, key);
  return v != nullptr && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}
}  // namespace

CFStringRef printerModelName(CFDictionaryRef p) { return Entry(p, kPDMModelNameKey); }
// Falls back to the model: with only Model set to "Disc Printer", that is the name returned. Null
// when neither is a string.
CFStringRef printerUserFriendlyName(CFDictionaryRef p) {
  CFStringRef name = Entry(p, kPDMUserFriendlyNameKey);
  return name != nullptr ? name : printerModelName(p);
}
CFStringRef printerAddress(CFDictionaryRef p) { return Entry(p, kPDMPrinterAddressKey); }
CFStringRef printerDeviceID(CFDictionaryRef p) { return Entry(p, kPDMDeviceIDKey); }
CFStringRef printerDeviceURI(CFDictionaryRef p) { return Entry(p, kPDMDeviceURIKey); }
CFStringRef printerConnectionType(CFDictionaryRef p) { return Entry(p, kPDMConnectionTypeKey); }
CFStringRef printerParams(CFDictionaryRef p) { return Entry(p, kPDMParamsKey); }

}  // namespace qvpdm
