// Deciphered model-database bytes through the handlers and the info-tree
// queries: every node walked, every typed value asked for.
#include <Core/DMInfo.h>
#include <Core/DMModelDatabase.h>
#include <Core/DMXMLInfo.h>

#include <cstdlib>

#include <cstddef>
#include <cstdint>

namespace {

void Drop(CFTypeRef cf) {
  if (cf) CFRelease(cf);
}

void Walk(ADMInfo* node, int depth) {
  Drop(node->copyStringValue());
  Drop(node->copyNumberValue());
  Drop(node->copyDataValue());
  Drop(node->copyDateValue());
  node->value();
  node->name();
  if (depth > 12) return;
  for (ADMInfo* child : node->copyAllInfos()) {
    Walk(child, depth + 1);
    child->release();
  }
  for (CFStringRef path : {CFSTR("Information/VendorName"), CFSTR("DeviceClass"), CFSTR("a/b/c"), CFSTR("Service/Proto"), CFSTR("")}) {
    if (ADMInfo* found = node->newInfoForPath(path)) found->release();
  }
  if (ADMInfo* first = node->newInfoNamedAtIndex(nullptr, 0)) first->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFDataRef bytes = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
  ADMModelInfoHandler* handler = ADMModelInfoHandlerFactory::newHandlerForData(bytes, CFSTR("FuzzTable"));
  CFRelease(bytes);
  if (!handler) return 0;
  for (int pass = 0; pass < 2; ++pass) {  // built once, then shared
    if (ADMInfo* root = handler->newInfo()) {
      Walk(root, 0);
      // An XML tree: a deep copy is a copy of it, and describes itself alike.
      if (auto* xml = dynamic_cast<ADMXMLElementInfo*>(root)) {
        auto* copy = static_cast<ADMXMLElementImp*>(xml->element()->copy());
        if (!copy->isACopyOf(xml->element()) || copy->description() != xml->element()->description()) std::abort();
        copy->release();
      }
      root->release();
    }
  }
  handler->release();
  return 0;
}
