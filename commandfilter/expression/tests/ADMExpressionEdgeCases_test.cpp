// The language's known hard cases in one place: how each compiles, what it
// gives and what it leaves in the context.
#include <commandfilter/ADMEvaluationProcessor.h>

#include <gtest/gtest.h>

#include <CFOwner.h>

#include "FakeEvaluationContext.h"

namespace {

struct EdgeCase {
  const char* text;
  const char* tree;   // "" for no root
  const char* value;
  const char* error;
};

TEST(ADMExpressionEdgeCases, Table) {
  const EdgeCase cases[] = {
      {"5 - 3", "5", "5", "0: Incorrect token   at 4"},
      // the lexer's error, then the compiler's for the empty text left
      {"0xZ", "", "nil", "1: Incorrect Expression"},
      {"{x}..y", "{\"x\" \"\" \"y\"}", "\"x//y\"", ""},
      {"@a #", "@a", "nil", "0: Incorrect token # at 4"},
      {"1 + 2", "(+ 1 2)", "\"12\"", ""},
      {"0 | 5", "(| 0 5)", "0", ""},
      {"_F(@a,)", "", "nil", "1: Incorrect Expression"},
      {"!!@a", "", "nil", "1: Incorrect Expression"},
  };
  for (const EdgeCase& c : cases) {
    FakeEvaluationContext context;
    __CFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8));
    ADMEvaluationProcessor processor(text, context);
    EXPECT_EQ(processor.rootItem() ? processor.rootItem()->description() : "", c.tree) << c.text;
    EXPECT_EQ(Show(processor.execute()), c.value) << c.text;
    EXPECT_EQ(LastError(context), c.error) << c.text;
  }
}

}  // namespace
