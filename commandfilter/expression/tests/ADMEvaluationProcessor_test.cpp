/*
 * Checks how expression text becomes an item tree and, separately, how the stack and the list hold
 * items. The compile tests hand text and a FakeEvaluationContext to an ADMEvaluationProcessor,
 * then compare the root's description and the last error left in the context. Descriptions put an
 * operator and its operands in brackets, which makes the grouping visible. The stack and list
 * tests build items directly, with no processor.
 */
#include <commandfilter/ADMEvaluationProcessor.h>
#include <commandfilter/ADMEvaluationStack.h>
#include <commandfilter/ADMItemsList.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "FakeEvaluationContext.h"

namespace {

TRVCFOwner<CFStringRef> Text(const char* text) {
  return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

// Tree and error are independent: "@a #" yields the tree @a and still leaves an error.
struct CompileCase {
  const char* text;
  const char* tree;   // the root's S-expression, "" for no root
  const char* error;  // the context's last error, "" for none
};

TEST(ADMEvaluationProcessor, CompilesByPrecedenceAndReportsStructure) {
  // Operators of one rank group to the left, while & binds tighter than |, and bitxor tighter than
  // bitor. A gap before or between commas becomes nil, as in "_F(@a,, @c)", but a comma with
  // nothing after it fails the text.
  const CompileCase cases[] = {
      {"@a + @b + @c", "(+ (+ @a @b) @c)", ""},
      {"@a | @b & @c", "(| @a (& @b @c))", ""},
      {"@a lt @b = @c", "(= (lt @a @b) @c)", ""},
      {"!@a = @b", "(= (not @a) @b)", ""},
      {"@a bitor @b bitxor @c ~ @d", "(~ (bitor @a (bitxor @b @c)) @d)", ""},
      {"@a, @b, @c", "(, (, @a @b) @c)", ""},
      {"_F @a + @b", "(+ (_F @a) @b)", ""},
      {"@a _F @b _G @c", "(_G (_F @a @b) @c)", ""},
      {"_F(@a, @b)", "(_F (, @a @b))", ""},
      {"_F()", "(_F ())", ""},
      {"_F(, @b)", "(_F (, nil @b))", ""},
      {"_F(@a,, @c)", "(_F (, (, @a nil) @c))", ""},
      {"_F(@a,)", "", "1: Incorrect Expression"},
      {"()", "()", ""},
      {"(@a", "", "1: Incorrect brace balance"},
      {"@a)", "", "1: Incorrect brace balance"},
      {"", "", "1: Incorrect Expression"},
      {"@a @b", "", "1: Incorrect Expression"},
      {"@a #", "@a", "0: Incorrect token # at 4"},
      // An operator short of operands fails the whole text; dropping it
      // would compile another expression than the one written.
      {"!!@a", "", "1: Incorrect Expression"},
      {"not not @a", "", "1: Incorrect Expression"},
      {"@a +", "", "1: Incorrect Expression"},
      {"(!@a)", "(not @a)", ""},
  };
  for (const CompileCase& c : cases) {
    // A fresh context for each row, so one row's error can't be read as the next one's.
    FakeEvaluationContext context;
    ADMEvaluationProcessor processor(Text(c.text), context);
    const ADMEvaluationItemBase* root = processor.rootItem();
    EXPECT_EQ(root ? root->description() : "", c.tree) << c.text;
    EXPECT_EQ(LastError(context), c.error) << c.text;
  }
}

TEST(ADMEvaluationProcessor, CompilesOnceAndFailedStaysNil) {
  FakeEvaluationContext context;
  ADMEvaluationProcessor compiled(Text("@a"), context);
  const ADMEvaluationItemBase* root = compiled.rootItem();
  // A second compile hands back the very same root and ignores the new text.
  EXPECT_EQ(compiled.compileExpression(Text("@b")), root);
  EXPECT_EQ(root->description(), "@a");

  ADMEvaluationProcessor failed(Text("(@a"), context);
  // A valid text doesn't revive a processor whose first compile failed.
  EXPECT_EQ(failed.compileExpression(Text("@b")), nullptr);
  EXPECT_TRUE(failed.execute().isNil());
}

TEST(ADMEvaluationProcessor, RefusesTreesTooDeepToWalk) {
  std::string deep = "@a";
  // Left grouping puts each + above the previous one, so the tree grows a level per turn.
  for (int i = 0; i < 5000; ++i)
    deep += " + @a";
  FakeEvaluationContext context;
  ADMEvaluationProcessor processor(Text(deep.c_str()), context);
  EXPECT_EQ(processor.rootItem(), nullptr);
  EXPECT_EQ(LastError(context), "1: Incorrect Expression");

  std::string nested(5000, '(');
  ADMEvaluationProcessor brackets(Text((nested + "@a").c_str()), context);
  EXPECT_EQ(brackets.rootItem(), nullptr);
}

TEST(ADMEvaluationStack, PushPopAndSubtrees) {
  ADMEvaluationStack stack;
  // A null push adds nothing, and popping an empty stack gives null.
  stack.push(nullptr);
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.pop(), nullptr);
  EXPECT_FALSE(stack.pushWithSubtreeCreation(nullptr));
  EXPECT_FALSE(stack.pushWithSubtreeCreation(std::make_unique<ADMEvaluationBinaryOperation>(kADMItemConcat)));

  stack.push(std::make_unique<ADMEvaluationSelector>(CFSTR("a")));
  stack.push(std::make_unique<ADMEvaluationSelector>(CFSTR("b")));
  EXPECT_EQ(stack.description(), "Stack: (@a, @b)");
  // The top item, @b, becomes the right operand and @a the left.
  EXPECT_TRUE(stack.pushWithSubtreeCreation(std::make_unique<ADMEvaluationBinaryOperation>(kADMItemConcat)));
  EXPECT_EQ(stack.description(), "Stack: ((+ @a @b))");
  // A binary operator short of its left operand drops the right one too.
  EXPECT_FALSE(stack.pushWithSubtreeCreation(std::make_unique<ADMEvaluationBinaryOperation>(kADMItemConcat)));
  EXPECT_TRUE(stack.empty());
}

TEST(ADMItemsList, NullMarkerAndFlattening) {
  // The list holds plain pointers to these local objects, so it must not outlive them.
  ADMEvaluationSelector a(CFSTR("a")), b(CFSTR("b"));
  ADMItemsList list = ADMItemsList::listWithItem(&a);
  // Unlike the stack, the list keeps null as an entry of its own.
  list.appendItem(nullptr);
  ADMItemsList inner = ADMItemsList::listWithItem(&b);
  list.appendItems(inner);
  EXPECT_EQ(list.description(), "(@a, null, @b)");
  EXPECT_EQ(ADMItemsList().description(), "");
}

}  // namespace
