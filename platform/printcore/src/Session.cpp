// Printing sessions over the CUPS scheduler: the list of its queues.
#include <PrintCore/PrintCore.h>

#include <CoreFoundation/CFArray.h>

#include <cups/cups.h>

#include <new>

#include "PMReleasable.h"

// Lists the scheduler's queues by name and keeps a printer object for the default one. A session
// is created first and then passed to each listing; it owns that printer through `current`. A
// listing that gets an answer from the scheduler replaces the printer, so the pointer a caller
// receives is borrowed and ends with the next such listing or with the session.
struct OpaquePMPrintSession : PMReleasable {
  ~OpaquePMPrintSession() override {
    if (current != nullptr) PMRelease(current);
  }
  PMPrinter current = nullptr;  // the default queue of the last list
};

OSStatus PMCreateSession(PMPrintSession* printSession) {
  if (printSession == nullptr) return kPMInvalidParameter;
  *printSession = new (std::nothrow) OpaquePMPrintSession;
  return *printSession != nullptr ? kPMNoError : kPMGeneralError;
}

OSStatus PMSessionCreatePrinterList(PMPrintSession printSession, CFArrayRef* printerList, CFIndex* currentIndex,
                                    PMPrinter* currentPrinter) {
  if (printerList == nullptr) return kPMInvalidParameter;
  *printerList = nullptr;
  // Index -1 and a null printer are what the caller sees when no queue is the default.
  if (currentIndex != nullptr) *currentIndex = -1;
  if (currentPrinter != nullptr) *currentPrinter = nullptr;
  if (printSession == nullptr) return kPMInvalidParameter;

  cups_dest_t* dests = nullptr;
  int const count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  auto freeDests = [&] { cupsFreeDests(count, dests); };
  // No queue is an empty list; a scheduler that cannot be asked is a failure.
  ipp_status_t const status = cupsLastError();
  if (count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
    freeDests();
    return kPMGeneralError;
  }
  CFMutableArrayRef names = CFArrayCreateMutable(nullptr, count, &kCFTypeArrayCallBacks);
  CFIndex defaultIndex = -1;
  char const* defaultName = nullptr;
  for (int i = 0; i < count && names != nullptr; ++i) {
    if (dests[i].instance != nullptr) continue;  // instances are one queue
    CFStringRef name = CFStringCreateWithCString(nullptr, dests[i].name, kCFStringEncodingUTF8);
    if (name == nullptr) continue;
    if (dests[i].is_default) {
      // Taken from `names` before the append, not from `i`, because skipped instances shift the
      // two apart: with lp, lp/draft and a default office, `i` is 2 but the index is 1.
      defaultIndex = CFArrayGetCount(names);
      defaultName = dests[i].name;
    }
    CFArrayAppendValue(names, name);
    CFRelease(name);
  }
  if (printSession->current != nullptr) PMRelease(printSession->current);
  printSession->current = nullptr;
  // `defaultName` points into `dests`, so the printer has to be made before `freeDests` runs.
  if (defaultName != nullptr) {
    CFStringRef name = CFStringCreateWithCString(nullptr, defaultName, kCFStringEncodingUTF8);
    printSession->current = PMPrinterCreateFromPrinterID(name);
    if (name != nullptr) CFRelease(name);
  }
  freeDests();
  if (names == nullptr) return kPMGeneralError;
  *printerList = names;
  if (currentIndex != nullptr) *currentIndex = defaultIndex;
  if (currentPrinter != nullptr) *currentPrinter = printSession->current;
  return kPMNoError;
}
