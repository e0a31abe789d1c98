// The local print queues when the print system is CUPS: everything comes
// fresh from the local scheduler (the one CUPS_SERVER, the client
// configuration or the domain socket names) by IPP on each call; queues
// whose device is a "file" URI get the printer URI their PPD's address list
// names. Nothing is kept between calls.
#ifndef BRANNOCK_BRANNOCK_H
#define BRANNOCK_BRANNOCK_H

#include <Tolvast/LocalMacSystem.h>

#include <cups/cups.h>

#include <string>

namespace brannock {

// A parsed printer URI: the text, its scheme, host, path and query.
struct QueueURI {
  std::string text, scheme, host, path, query;
  bool hasHost = false;
};

class Brannock : public tolvast::LocalMacSystem {
 public:
  static bool isCurrentSystem();
  bool httpConnectionAvailable(CFStringRef address) override;
  int getPrinterCount() override;
  CFArrayRef getPrinterNames() override;
  CFDictionaryRef getPrinterInfoDict() override;

  // Private operations, in the order the public ones use them (all owned).
  CFArrayRef getAllAttributesDicts();
  CFDictionaryRef getAttributesDictForDest(const cups_dest_t* dest);
  static CFStringRef getValueFromAttribute(ipp_attribute_t* attribute);
  CFDictionaryRef getInfoDictForAttributesDict(CFDictionaryRef attributes);
  CFDictionaryRef getInfoDictForDest(const cups_dest_t* dest);
  // False when the queue's URI cannot be resolved; `rebuilt` tells whether
  // it came from the PPD.
  bool getPrinterURI(CFDictionaryRef attributes, QueueURI* uri, bool* rebuilt);
  static bool isSupportedQueueProtocol(const std::string& scheme);
  static CFStringRef getModelForPrinter(CFStringRef queue);
};

// Splits an absolute URI; false when it is none.
bool ParseQueueURI(const std::string& text, QueueURI* uri);

}  // namespace brannock

#endif
