// Compiles the input as an expression text (UTF-8, else Latin-1), evaluates
// the tree twice against the test context and describes it, so the
// compiler, the operators and the descriptions all see every tree; then
// evaluates it against a fixture status service with macros, constants and
// input parameters, in a single-value and an array context.
#include <commandfilter/ADMEvaluationProcessor.h>
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureRun.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../tests/FakeEvaluationContext.h"

namespace {

const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>Service</key><dict>
  <key>DeviceState</key><string>idle</string><key>Model</key><string>M</string><key>Ready</key><true/>
  <key>SupplyLevels</key><dict><key>K</key><integer>40</integer><key>1</key><integer>7</integer></dict>
  <key>Supplies</key><dict><key>K</key><dict><key>level</key><integer>40</integer></dict></dict>
</dict>
<key>Services</key><dict><key>Ink</key><dict><key>Level</key><integer>9</integer></dict></dict>
<key>TemplateMacroses</key><dict>
  <key>Twice</key><string>@arg0 + @arg0</string><key>Loop</key><string>_Loop(@arg0)</string>
  <key>Args</key><string>_Array(@argc, @argv, @arg1, @element)</string>
</dict>
<key>TemplateConstants</key><dict>
  <key>Rate</key><string>_External("Count")</string><key>Two</key><string>1 + 1</string>
</dict>
<key>InputParameters</key><dict><key>Copies</key><integer>2</integer></dict>
</dict></plist>)";

CFDictionaryRef Fixture() {
  static CFDictionaryRef fixture = ADMCopyFixtureFromText(kFixture);
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TRVCFOwner<CFStringRef> text(
      CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false));
  if (!text)
    *text.out() = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingISOLatin1, false);
  if (!text) return 0;
  {
    FakeEvaluationContext context;
    int32_t seven = 7;
    context.selectors["a"] = ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
    context.selectors["s"] = MakeText("text");
    ADMEvaluationProcessor processor(text, context);
    if (const ADMEvaluationItemBase* root = processor.rootItem()) (void)root->description();
    for (int i = 0; i < 2; ++i)
      (void)Show(processor.execute());
  }
  (void)ADMRunFixtureExpression(text, Fixture());
  (void)ADMRunFixtureExpression(text, Fixture(), CFSTR("_Array(\"K\", 1, _Array(2))"), 1);
  return 0;
}
