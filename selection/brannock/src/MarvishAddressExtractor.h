// Printer URIs of queues that the older printing system's IO modules set
// up: from a queue entry ("PC WSItem IOM URL", the IO module; "PC WSItem
// Address", the serialised address list) the URI the module stands for.
// MarvishAddressExtractor takes the entries from the older system's file,
// PPDMarvishAddressExtractor from the "*%XML:" lines of the queues' PPD
// files in /etc/cups/ppd (the one the CUPS view uses).
#ifndef BRANNOCK_MARVISHADDRESSEXTRACTOR_H
#define BRANNOCK_MARVISHADDRESSEXTRACTOR_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

namespace brannock {

class MarvishAddressExtractor {
 public:
  // The entries are read on first use.
  MarvishAddressExtractor();
  virtual ~MarvishAddressExtractor();
  MarvishAddressExtractor(const MarvishAddressExtractor&) = delete;
  MarvishAddressExtractor& operator=(const MarvishAddressExtractor&) = delete;

  virtual bool shouldLoadRawPrinterInfoDictAtInit() { return true; }
  virtual void loadRawPrinterInfoDict();
  CFDictionaryRef getRawPrinterInfoDict();                                    // lent
  virtual CFArrayRef getQueueNames();                                         // owned, or null
  virtual CFDictionaryRef getPrinterDictForQueueWithName(CFStringRef queue);  // lent, or null
  // The queue's printer URI (escaped where its IO module says, with asURI);
  // owned, or null when the entry lacks its module or address data.
  CFStringRef getAddressForPrinter(CFStringRef queue, bool asURI);

 protected:
  void replaceEntries(CFDictionaryRef entries);  // retained
  CFDictionaryRef queuesDict_ = nullptr;
};

class PPDMarvishAddressExtractor : public MarvishAddressExtractor {
 public:
  PPDMarvishAddressExtractor();
  // The shared instance, created on first use (one thread at a time).
  static PPDMarvishAddressExtractor* GetMarvishLister();

  bool shouldLoadRawPrinterInfoDictAtInit() override { return false; }
  void loadRawPrinterInfoDict() override;
  CFArrayRef getQueueNames() override { return getKeysFromPPDFilenames(); }
  CFDictionaryRef getPrinterDictForQueueWithName(CFStringRef queue) override;

  // Queue names of the PPD folder, in enumeration order; owned, or null.
  CFArrayRef getKeysFromPPDFilenames();
  // The entry of one PPD file (queue or file name); owned, or null.
  CFDictionaryRef getQueueDictFromPPDFileWithFilename(CFStringRef name);
  // The folder of the queues' PPD files.
  static const char* const kPPDFolder;
};

}  // namespace brannock

#endif
