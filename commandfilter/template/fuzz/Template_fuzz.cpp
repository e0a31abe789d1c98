// Reads the input as a template property list (XML or binary) and computes
// every key of it twice, with a new session between, against a fixture
// printer, then its errors.
#include <commandfilter/ACommandFilterTemplateEngine.h>
#include <commandfilter/ADMFixtureConfiguration.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>

namespace {

const char kPrinter[] = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>
<key>Services</key><dict><key>Printer</key><dict>
  <key>DeviceState</key><string>idle</string><key>Ready</key><true/>
  <key>SupplyLevels</key><dict><key>K</key><integer>40</integer><key>C</key><integer>75</integer></dict>
  <key>Supplies</key><dict><key>K</key><dict><key>level</key><integer>40</integer></dict></dict>
</dict></dict></dict></plist>)";

CFDictionaryRef Printer() {
  // Parsed on the first call and shared by all later inputs; it is never released, so each engine
  // can use it for the life of the process.
  static CFDictionaryRef fixture = ADMCopyFixtureFromText(kPrinter);
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs are skipped, which bounds the work of one run.
  if (size > 16384) return 0;
  TRVCFOwner<CFDataRef> bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
  TRVCFOwner<CFPropertyListRef> list(
      CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr));
  // Null means the bytes did not parse, and it must be ruled out before CFGetTypeID, which needs
  // an object. A list whose root is an array or a text is dropped as well.
  if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) return 0;
  auto templ = static_cast<CFDictionaryRef>(list.get());
  // Borrowed from the template, and of whatever type the input gave it, so it is passed on only
  // when it is a dictionary.
  CFTypeRef inputs = CFDictionaryGetValue(templ, CFSTR("InputParameters"));
  ACommandFilterTemplateEngine engine(
      std::make_unique<ADMFixtureConfiguration>(Printer()), templ,
      inputs && CFGetTypeID(inputs) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(inputs) : nullptr);
  ADMTemplateProcessor* processor = engine.templateProcessor();
  if (processor == nullptr) return 0;
  // Errors are kept for requested keys, so the values are computed first. The first round ends by
  // resetting the services too, the second by forgetting values only.
  for (int session = 0; session < 2; ++session) {
    TRVCFOwner<CFDictionaryRef> values(processor->copyEntireInfo());
    TRVCFOwner<CFDictionaryRef> errors(processor->copyErrorInfo());
    processor->startNewSession(session == 0);
  }
  return 0;
}
