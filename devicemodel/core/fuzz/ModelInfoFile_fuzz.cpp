// Deciphered model-database bytes through the handlers and the info-tree
// queries: every node walked, every typed value asked for.
#include <Core/DMFunctionalInfo.h>
#include <Core/DMInfo.h>
#include <Core/DMModelDatabase.h>
#include "xml/ADMXMLElementInfo.h"
#include "xml/ADMXMLNodeImp.h"

#include <cstdlib>
#include <vector>

#include <cstddef>
#include <cstdint>

namespace {

// Asks a handler factory for a handler of the input, takes the info tree from it twice, and
// queries each tree recursively. Most results are dropped unchecked, since the aim is to exercise
// the calls; only the XML deep copy is compared and can abort. Results of the copy and new calls
// are released here, while those of plain getters such as name() are not.
void Drop(CFTypeRef cf) {
  if (cf) CFRelease(cf);
}

void Functional(ADMInfo* node);

void Walk(ADMInfo* node, int depth) {
  Drop(node->copyStringValue());
  Drop(node->copyNumberValue());
  Drop(node->copyDataValue());
  Drop(node->copyDateValue());
  node->value();
  node->name();
  if (node->name() && CFEqual(node->name(), kDMFunctionalInterface)) Functional(node);
  // Bounds the recursion: a node at depth 13 still has its values read, but its children and paths
  // are not visited.
  if (depth > 12) return;
  for (ADMInfo* child : node->copyAllInfos()) {
    Walk(child, depth + 1);
    // Each child is released only after its whole subtree has been walked.
    child->release();
  }
  for (CFStringRef path :
       {CFSTR("Information/VendorName"), CFSTR("DeviceClass"), CFSTR("a/b/c"), CFSTR("Service/Proto"), CFSTR("")}) {
    if (ADMInfo* found = node->newInfoForPath(path)) found->release();
  }
  // A null name with index 0 asks for the first child without naming one.
  if (ADMInfo* first = node->newInfoNamedAtIndex(nullptr, 0)) first->release();
}

// The functional queries over every node named like an interface.
void Functional(ADMInfo* node) {
  ADMFunctionalInfo* functional = ADMFunctionalInfo::newWithInfo(node, CFSTR("USB"));
  // A local vector, so the services found by protocol and by name can be added without changing
  // the list inside the object. A service found in several ways is simply asked again.
  std::vector<ADMCommunicationInfo*> services = functional->communicationInfoList();
  for (ADMCommunicationInfo* s : functional->prefferedCommunicationInfosForProtocolName(CFSTR("PCL")))
    services.push_back(s);
  if (ADMCommunicationInfo* named = functional->communicationInfoNamed(CFSTR("PRINT"))) services.push_back(named);
  for (ADMCommunicationInfo* service : services) {
    Drop(service->copyImplementorClassName());
    if (ADMProtocolInfo* protocol = service->protocolInfoNamed(CFSTR("PCL"))) {
      Drop(protocol->copyImplementorClassName());
      Drop(protocol->copySupportedFeatures());
      Drop(protocol->copySupportedPropertiesForFeature(CFSTR("Media")));
    }
  }
  functional->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFDataRef bytes = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
  ADMModelInfoHandler* handler = ADMModelInfoHandlerFactory::newHandlerForData(bytes, CFSTR("FuzzTable"));
  CFRelease(bytes);
  // Input that yields no handler is an ordinary outcome, not a failure.
  if (!handler) return 0;
  for (int pass = 0; pass < 2; ++pass) {  // built once, then shared
    if (ADMInfo* root = handler->newInfo()) {
      Walk(root, 0);
      // An XML tree: a deep copy is a copy of it, and describes itself alike.
      if (auto* xml = dynamic_cast<ADMXMLElementInfo*>(root)) {
        auto* copy = static_cast<ADMXMLElementImp*>(xml->element()->copy());
        // Both checks must hold: the copy recognises its source, and the two descriptions are
        // equal.
        if (!copy->isACopyOf(xml->element()) || copy->description() != xml->element()->description()) std::abort();
        copy->release();
      }
      // The root goes back before the next pass, so the second newInfo() call relies on what the
      // handler itself still holds.
      root->release();
    }
  }
  handler->release();
  return 0;
}
