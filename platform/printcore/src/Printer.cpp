// Printer objects over the CUPS scheduler: a queue's installed PPD, fetched
// into a local copy that lives as long as the printer object.
#include <PrintCore/PrintCore.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <unistd.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "CFKeys.h"
#include "PMReleasable.h"

struct OpaquePMPrinter : PMReleasable {
  explicit OpaquePMPrinter(std::string queue) : name(std::move(queue)) {}
  ~OpaquePMPrinter() override {
    if (!ppdCopy.empty()) ::unlink(ppdCopy.c_str());
  }
  std::string const name;
  std::mutex lock;
  std::string ppdCopy;                // the fetched PPD, removed with the object
  TRVCFOwner<CFTypeRef> id;           // the name as a CF string, made on first use
  TRVCFOwner<CFTypeRef> description;  // the scheduler's description, asked on first use
};

namespace {

CFStringRef NewString(char const* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// An option of the queue's destination as the scheduler answers it; empty
// when the scheduler does not know the queue. `known` tells which.
std::string DestOption(std::string const& queue, char const* option, bool& known) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  known = dest != nullptr;
  if (dest == nullptr) return std::string();
  char const* value = cupsGetOption(option, dest->num_options, dest->options);
  std::string text = value != nullptr ? value : "";
  cupsFreeDests(1, dest);
  return text;
}

}  // namespace

CFStringRef PMPrinterGetID(PMPrinter printer) {
  if (printer == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(printer->lock);
  if (printer->id.get() == nullptr) printer->id = TRVCFOwner<CFTypeRef>(NewString(printer->name.c_str()));
  return static_cast<CFStringRef>(printer->id.get());
}

CFStringRef PMPrinterGetName(PMPrinter printer) {
  if (printer == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(printer->lock);
  if (printer->description.get() == nullptr) {
    bool known = false;
    std::string info = DestOption(printer->name, "printer-info", known);
    if (!known) return nullptr;
    printer->description = TRVCFOwner<CFTypeRef>(NewString(info.empty() ? printer->name.c_str() : info.c_str()));
  }
  return static_cast<CFStringRef>(printer->description.get());
}

OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, CFURLRef* deviceURI) {
  if (deviceURI == nullptr) return kPMInvalidParameter;
  *deviceURI = nullptr;
  if (printer == nullptr) return kPMInvalidParameter;
  bool known = false;
  std::string const uri = DestOption(printer->name, "device-uri", known);
  if (uri.empty()) return kPMNoSuchEntry;
  TRVCFOwner<CFTypeRef> text = TRVCFOwner<CFTypeRef>(NewString(uri.c_str()));
  if (text.get() == nullptr) return kPMGeneralError;
  *deviceURI = CFURLCreateWithString(nullptr, static_cast<CFStringRef>(text.get()), nullptr);
  return *deviceURI != nullptr ? kPMNoError : kPMNoSuchEntry;
}

PMPrinter PMPrinterCreateFromPrinterID(CFStringRef printerID) {
  std::string name = cftext::CString(printerID);
  if (name.empty()) return nullptr;
  try {
    return new OpaquePMPrinter(std::move(name));
  } catch (...) {
    return nullptr;
  }
}

OSStatus PMPrinterCopyDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef* fileURL) {
  if (fileURL == nullptr) return kPMInvalidParameter;
  *fileURL = nullptr;
  if (printer == nullptr || descriptionType == nullptr ||
      CFStringCompare(descriptionType, kPMPPDDescriptionType, 0) != kCFCompareEqualTo)
    return kPMInvalidParameter;
  std::lock_guard<std::mutex> hold(printer->lock);
  if (printer->ppdCopy.empty()) {
    // A temporary file the caller owns (libcups' buffer is per thread).
    char const* fetched = cupsGetPPD2(CUPS_HTTP_DEFAULT, printer->name.c_str());
    if (fetched == nullptr) return kPMNoSuchEntry;
    printer->ppdCopy = fetched;
  }
  std::string const& path = printer->ppdCopy;
  *fileURL = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<UInt8 const*>(path.data()),
                                                     static_cast<CFIndex>(path.size()), false);
  return *fileURL != nullptr ? kPMNoError : kPMGeneralError;
}

OSStatus PMRelease(PMObject object) {
  if (object == nullptr) return kPMInvalidParameter;
  // Printers and sessions, each with one reference.
  delete static_cast<PMReleasable*>(const_cast<void*>(object));
  return kPMNoError;
}
