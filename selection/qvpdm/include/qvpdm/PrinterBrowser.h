// The printer-browser framework: an application finds printers through IO
// plug-ins (bundles "*.plugin" in the framework's Resources/IOPlugIns) without
// knowing how each kind of connection is searched.
//
// Plug-ins report over the discovery message port of their process (named
// "com.trv.qvpdm.printer.discovery-PID"): message 0 printers found, 1
// printers removed, each the XML property list of an array of printer
// dictionaries. A plug-in's Info.plist names its connection type under
// "PDMConnType" and its browser class under "PDMServices"/"PDMBrowserClass";
// that class answers "browseWithBrowser:inRunLoop:forMode:" (the browser,
// the run loop and the mode, these two as plain pointers: "v@:@^v^v") and
// "stop", which returns once the plug-in sends nothing more.
#ifndef QVPDM_PRINTERBROWSER_H
#define QVPDM_PRINTERBROWSER_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>

#include <objcruntime/Runtime.h>

#define QVPDM_EXPORT __attribute__((visibility("default")))

namespace qvpdm {

// Info.plist keys of an IO plug-in.
QVPDM_EXPORT extern const CFStringRef kPDMConnTypeInfoDictionaryKey;      // "PDMConnType"
QVPDM_EXPORT extern const CFStringRef kPDMServicesInfoDictionaryKey;      // "PDMServices"
QVPDM_EXPORT extern const CFStringRef kPDMBrowserClassInfoDictionaryKey;  // "PDMBrowserClass"
// Printer dictionary keys (every value a string, every key optional).
QVPDM_EXPORT extern const CFStringRef kPDMModelNameKey;         // "Model"
QVPDM_EXPORT extern const CFStringRef kPDMUserFriendlyNameKey;  // "UserFriendlyName"
QVPDM_EXPORT extern const CFStringRef kPDMPrinterAddressKey;    // "PrinterAddress"
QVPDM_EXPORT extern const CFStringRef kPDMDeviceIDKey;          // "DeviceID"
QVPDM_EXPORT extern const CFStringRef kPDMDeviceURIKey;         // "DeviceURI"
QVPDM_EXPORT extern const CFStringRef kPDMConnectionTypeKey;    // "ConnectionType"
QVPDM_EXPORT extern const CFStringRef kPDMParamsKey;            // "Params"

enum { kPDMPrintersFoundMessage = 0, kPDMPrintersRemovedMessage = 1 };

// The discovery port name of this process (owned); the bare prefix when it
// cannot be made.
QVPDM_EXPORT CFStringRef PDMDiscoveryCreateMessagePortName();

class APDMPrinterBrowser;

// Told on the thread of the run loop the browser is scheduled in. `printers`
// is a message's property list as it came (an array of printer
// dictionaries), or null when the payload was none. `error` is
// {"errorDescr": text}.
class APDMPrinterBrowserDelegate {
 public:
  virtual ~APDMPrinterBrowserDelegate() = default;
  virtual void printerBrowserWillStart(APDMPrinterBrowser* browser) {}
  virtual void printerBrowserDidFindPrinters(APDMPrinterBrowser* browser, CFPropertyListRef printers) = 0;
  virtual void printerBrowserDidRemovePrinters(APDMPrinterBrowser* browser, CFPropertyListRef printers) = 0;
  virtual void printerBrowserDidNotBrowse(APDMPrinterBrowser* browser, CFDictionaryRef error) = 0;
  virtual void printerBrowserDidStop(APDMPrinterBrowser* browser) {}
};

// A browser; one per process can own the discovery port.
class QVPDM_EXPORT APDMPrinterBrowser : public objc::Object {
 public:
  // A new browser (count 1), of the class APDMPrinterBrowserImpl.
  static APDMPrinterBrowser* create();
  // The process's shared browser, made at the first call (not locked).
  static APDMPrinterBrowser* defaultPrinterBrowser();

  // Null run loop: the current thread's; null mode: that loop's current
  // mode (the default mode when it runs in none).
  virtual void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) = 0;
  virtual void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) = 0;
  virtual void browse() = 0;
  virtual void browseForConnectionTypes(CFArrayRef types) = 0;
  virtual void stop() = 0;
  // The types of the plug-ins, in folder order; owned.
  virtual CFArrayRef availableConnectionTypes() = 0;
  // The plug-in's display name for its type (owned), or null without one.
  virtual CFStringRef displayNameForConnectionType(CFStringRef type) = 0;
  virtual APDMPrinterBrowserDelegate* delegate() const = 0;
  // Not retained.
  virtual void setDelegate(APDMPrinterBrowserDelegate* delegate) = 0;
};

// A printer dictionary's entries (lent; null when missing or not text). The
// user-friendly name falls back to the model.
QVPDM_EXPORT CFStringRef printerModelName(CFDictionaryRef printer);
QVPDM_EXPORT CFStringRef printerUserFriendlyName(CFDictionaryRef printer);
QVPDM_EXPORT CFStringRef printerAddress(CFDictionaryRef printer);
QVPDM_EXPORT CFStringRef printerDeviceID(CFDictionaryRef printer);
QVPDM_EXPORT CFStringRef printerDeviceURI(CFDictionaryRef printer);
QVPDM_EXPORT CFStringRef printerConnectionType(CFDictionaryRef printer);
QVPDM_EXPORT CFStringRef printerParams(CFDictionaryRef printer);

}  // namespace qvpdm

#endif
