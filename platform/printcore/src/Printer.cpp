// Printer objects over the CUPS scheduler: a queue's installed PPD, fetched
// into a local copy that lives as long as the printer object.
#include <PrintCore/PrintCore.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <CFStringText.h>

#include <unistd.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "PMReleasable.h"

struct OpaquePMPrinter : PMReleasable {
  explicit OpaquePMPrinter(std::string queue) : name(std::move(queue)) {}
  ~OpaquePMPrinter() override {
    if (!ppdCopy.empty()) ::unlink(ppdCopy.c_str());
  }
  std::string const name;
  std::mutex lock;
  std::string ppdCopy;  // the fetched PPD, removed with the object
};

namespace {

}  // namespace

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
