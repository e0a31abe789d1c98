// Compiles the input as an expression text (UTF-8, else Latin-1), evaluates
// the tree twice against the test context and describes it, so the
// compiler, the operators and the descriptions all see every tree.
#include <commandfilter/ADMEvaluationProcessor.h>

#include <CFOwner.h>

#include <cstddef>
#include <cstdint>

#include "../tests/FakeEvaluationContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  __CFOwner<CFStringRef> text(
      CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false));
  if (!text) *text.out() = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingISOLatin1, false);
  if (!text) return 0;
  FakeEvaluationContext context;
  int32_t seven = 7;
  context.selectors["a"] = ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
  context.selectors["s"] = MakeText("text");
  ADMEvaluationProcessor processor(text, context);
  if (const ADMEvaluationItemBase* root = processor.rootItem()) (void)root->description();
  for (int i = 0; i < 2; ++i) (void)Show(processor.execute());
  return 0;
}
