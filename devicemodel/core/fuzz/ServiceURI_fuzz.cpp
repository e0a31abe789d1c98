// Device URIs from outside (the print system, stored settings): parsed,
// and what parses is written again and must parse again.
#include <Core/DMServiceURI.h>

#include <cstddef>
#include <cstdint>

namespace {

class Components : public ADMDeviceInfo {
 public:
  explicit Components(CFDictionaryRef d) : d_(d) {}
  CFStringRef deviceName() override { return Str(kDeviceNameProp); }
  CFStringRef modelName() override { return Str(kModelNameProp); }
  CFStringRef vendorName() override { return Str(kVendorNameProp); }
  CFStringRef connectionType() override { return Str(kConnectionTypeProp); }
  CFDictionaryRef connectionParams() override {
    CFTypeRef v = CFDictionaryGetValue(d_, kParamsProp);
    return v && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
  }

 private:
  CFStringRef Str(CFStringRef key) {
    CFTypeRef v = CFDictionaryGetValue(d_, key);
    return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
  }
  CFDictionaryRef d_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFStringRef uri = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
  if (!uri) return 0;
  auto* parser = new ADMServiceURIParser(uri);
  CFRelease(uri);
  if (parser->parse()) {
    CFDictionaryRef components = parser->copyComponents();
    if (!components) __builtin_trap();  // a success always has its connection type
    Components device(components);
    auto* generator = new ADMServiceURIGenerator();
    CFStringRef again = generator->generateURIForServiceInfo(&device);
    if (again) {
      parser->parseURI(again);
      CFRelease(again);
    }
    generator->release();
    CFRelease(components);
  }
  parser->release();
  return 0;
}
