/*
 * Turns the device-access library's USB discovery into found and removed messages for the printer
 * browser. Start registers Discovered with the object itself as context; each callback copies the
 * device's texts into a USBPrinter, releases the device and calls the report function.
 * SendToBrowser, usable as that function, wraps the printer's dictionary in a one-element array
 * and sends it as a property list to a message port. The lock guards only the discovery handle,
 * which is non-null while discovery runs.
 */
#include <usbbrowser/USBPrinterBrowser.h>

#include <qvpdm/PrinterBrowser.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFMessagePort.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <utility>

namespace usbbrowser {

namespace {

constexpr char kPrintService[] = "Print";
constexpr CFTimeInterval kSendTimeout = 30;

// A part of the device URI: unreserved characters as they are, every other
// byte percent-escaped (a space as %20).
std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned so that bytes above 0x7F index the hex table correctly. A slash,
  // 0x2F, becomes "%2F", and a multi-byte UTF-8 character is escaped byte by byte.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

bool Put(CFMutableDictionaryRef dictionary, CFStringRef key, const std::string& text) {
  TRVCFOwner<CFStringRef> value(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                        static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                        false));
  // Creating the string fails on bytes that are not UTF-8. On success the dictionary retains the
  // value, so the local reference may go.
  if (!value.get()) return false;
  CFDictionarySetValue(dictionary, key, value.get());
  return true;
}

// An empty text counts as missing, which lets an empty friendly name fall back to the model and an
// empty serial number rule the device out.
std::optional<std::string> Text(const char* text) {
  return text != nullptr && *text != '\0' ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

CFDictionaryRef CreatePrinterDictionary(const USBPrinter& printer) {
  TRVCFOwner<CFMutableDictionaryRef> dictionary(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  if (!dictionary.get()) return nullptr;
  // Escaping each part separately keeps the separators unambiguous: the serial number "A/B?C=D"
  // becomes "A%2FB%3FC%3DD".
  const std::string uri =
      "usb://" + Escaped(printer.manufacturer) + "/" + Escaped(printer.model) + "?serial=" + Escaped(printer.serial);
  // The chain stops at the first text that cannot be stored, and the partly filled dictionary is
  // then dropped as a whole.
  bool made = Put(dictionary.get(), qvpdm::kPDMConnectionTypeKey, "USB") &&
              Put(dictionary.get(), qvpdm::kPDMModelNameKey, printer.model) &&
              Put(dictionary.get(), qvpdm::kPDMUserFriendlyNameKey, printer.name.value_or(printer.model)) &&
              Put(dictionary.get(), qvpdm::kPDMDeviceURIKey, uri);
  if (made && printer.deviceID) made = Put(dictionary.get(), qvpdm::kPDMDeviceIDKey, *printer.deviceID);
  if (!made) return nullptr;
  return CFDictionaryCreateCopy(nullptr, dictionary.get());
}

std::optional<USBPrinter> PrinterOfDevice(SIDeviceRef device) {
  USBPrinter printer;
  // The texts are copied into strings at once, because Discovered releases the device right after
  // this function returns.
  const std::optional<std::string> manufacturer = Text(SIDeviceGetVendorName(device));
  const std::optional<std::string> model = Text(SIDeviceGetModelName(device));
  const std::optional<std::string> serial = Text(SIAddressGetSerialNumber(SIDeviceGetAddress(device)));
  if (!manufacturer || !model || !serial) return std::nullopt;
  printer.manufacturer = *manufacturer;
  printer.model = *model;
  printer.serial = *serial;
  printer.name = Text(SIDeviceGetUserFriendlyName(device));
  // This string is the caller's to give back, so it is copied before the release.
  if (char* id = SIDeviceCopyDeviceIDString(device)) {
    printer.deviceID = Text(id);
    SIDeviceReleaseString(id);
  }
  return printer;
}

USBPrinterBrowser::USBPrinterBrowser(Report report) : report_(std::move(report)) {}

// The library holds this object's address as its callback context, so discovery has to end before
// the members go.
USBPrinterBrowser::~USBPrinterBrowser() { Stop(); }

bool USBPrinterBrowser::Start() {
  std::lock_guard<std::mutex> hold(lock_);
  // Starting again while discovery runs changes nothing and counts as success.
  if (discovery_ != nullptr) return true;
  if (SIDiscoveryCreate(kSIDiscoveryTypeUSB, &discovery_) != 0 || discovery_ == nullptr) {
    discovery_ = nullptr;
    return false;
  }
  if (SIDiscoveryStartServiceDiscovery(discovery_, &kDiscoveryScopeDefault, kPrintService, Discovered, this) != 0) {
    SIDiscoveryDestroy(discovery_);
    // Clearing the handle lets a later Start try afresh and keeps Stop from destroying it a second
    // time.
    discovery_ = nullptr;
    return false;
  }
  return true;
}

void USBPrinterBrowser::Stop() {
  SIDiscoveryRef discovery = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Taking the handle out under the lock means that of two simultaneous calls only one stops and
    // destroys it.
    discovery = std::exchange(discovery_, nullptr);
  }
  if (discovery == nullptr) return;
  // The library calls no callback once its discovery has stopped.
  SIDiscoveryStopServiceDiscovery(discovery);
  SIDiscoveryDestroy(discovery);
}

int32_t USBPrinterBrowser::Discovered(SIDiscoveryRef, const char*, SIDeviceRef device, uint32_t flags, void* context) {
  auto* self = static_cast<USBPrinterBrowser*>(context);
  const std::optional<USBPrinter> printer = PrinterOfDevice(device);
  // The device is released whether or not it made a printer, and only after its texts were copied.
  SIDeviceRelease(device);
  if (printer && self->report_) self->report_((flags & kSIDeviceRemoved) == 0, *printer);
  return 0;
}

void SendToBrowser(bool found, const USBPrinter& printer) {
  TRVCFOwner<CFDictionaryRef> dictionary(CreatePrinterDictionary(printer));
  if (!dictionary.get()) return;
  const void* one[] = {dictionary.get()};
  TRVCFOwner<CFArrayRef> printers(CFArrayCreate(nullptr, one, 1, &kCFTypeArrayCallBacks));
  TRVCFOwner<CFDataRef> data(
      printers.get() ? CFPropertyListCreateData(nullptr, printers.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr)
                     : nullptr);
  // The port is looked up anew for each report; when nobody listens under that name, the report is
  // dropped.
  TRVCFOwner<CFStringRef> name(qvpdm::PDMDiscoveryCreateMessagePortName());
  TRVCFOwner<CFMessagePortRef> port(name.get() ? CFMessagePortCreateRemote(nullptr, name.get()) : nullptr);
  if (!data.get() || !port.get()) return;
  // Sending may block the calling thread for up to 30 seconds. With no reply mode given, it does
  // not wait for an answer.
  CFMessagePortSendRequest(port.get(), found ? qvpdm::kPDMPrintersFoundMessage : qvpdm::kPDMPrintersRemovedMessage,
                           data.get(), kSendTimeout, 0, nullptr, nullptr);
}

}  // namespace usbbrowser
