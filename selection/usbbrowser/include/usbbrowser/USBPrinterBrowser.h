// The printer browser's USB side: the printers the device-access library's
// USB discovery reports (those whose description offers the "Print"
// service), each as a printer dictionary of the browser's keys, found when
// it arrives on the bus and removed when it leaves.
#ifndef USBBROWSER_USBPRINTERBROWSER_H
#define USBBROWSER_USBPRINTERBROWSER_H

#include <CoreFoundation/CFDictionary.h>

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace usbbrowser {

// What discovery tells of one printer.
struct USBPrinter {
  std::string manufacturer, model, serial;
  std::optional<std::string> name, deviceID;
};

// The printer's dictionary (owned): "ConnectionType" "USB", "Model",
// "UserFriendlyName" (its name, else the model), "DeviceID" when it has one,
// and "DeviceURI" usb://MANUFACTURER/MODEL?serial=SERIAL, each part with
// its spaces and the URI's reserved characters percent-escaped. Null when a
// text is no UTF-8.
CFDictionaryRef CreatePrinterDictionary(const USBPrinter& printer);

// The printer of a device the library reported; nothing without a
// manufacturer, model or serial number.
std::optional<USBPrinter> PrinterOfDevice(SIDeviceRef device);

class USBPrinterBrowser {
 public:
  // Told of each printer found (true) or removed (false), on the library's
  // discovery thread.
  using Report = std::function<void(bool found, const USBPrinter& printer)>;
  explicit USBPrinterBrowser(Report report);
  ~USBPrinterBrowser();
  USBPrinterBrowser(const USBPrinterBrowser&) = delete;
  USBPrinterBrowser& operator=(const USBPrinterBrowser&) = delete;

  // False when the library's discovery cannot start.
  bool Start();
  // Returns once no report comes any more.
  void Stop();

 private:
  static int32_t Discovered(SIDiscoveryRef, const char*, SIDeviceRef device, uint32_t flags, void* context);

  Report report_;
  std::mutex lock_;
  SIDiscoveryRef discovery_ = nullptr;
};

// Sends a report to the printer browser of this process: message 0 (found)
// or 1 (removed) of its discovery port, a one-printer array.
void SendToBrowser(bool found, const USBPrinter& printer);

}  // namespace usbbrowser

#endif
