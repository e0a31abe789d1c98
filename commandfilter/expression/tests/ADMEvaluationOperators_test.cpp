/*
 * Runs whole expressions through the processor and checks the shown value and the last error,
 * which are independent: a failed part gives nil and the rest goes on. Most cases sit in one table
 * over a context with known selectors. Further tests count how often an operand is evaluated,
 * build operator items with kinds they do not handle, and check the text of errors themselves.
 */
#include <commandfilter/ADMEvaluationProcessor.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "FakeEvaluationContext.h"

namespace {

struct EvalCase {
  const char* text;
  const char* value;  // Show() of the value
  const char* error;  // the context's last error, "" for none
};

// The context is the caller's, so that errors and evaluation counts can be read after the
// processor is gone.
std::string Evaluate(const char* text, FakeEvaluationContext& context) {
  TRVCFOwner<CFStringRef> string(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
  ADMEvaluationProcessor processor(string, context);
  return Show(processor.execute());
}

// Supplies @text, @seven and @half to the table. The fraction 2.5 is there to tell exact equality
// from the integer comparisons.
FakeEvaluationContext WithSelectors() {
  FakeEvaluationContext context;
  context.selectors["text"] = MakeText("abc");
  int32_t seven = 7;
  // CFNumberCreate copies the number out of the local variable, and adopted takes over the new
  // reference.
  context.selectors["seven"] = ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
  double half = 2.5;
  context.selectors["half"] = ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberFloat64Type, &half));
  return context;
}

// Comparisons see 2.5 as 2, so "@half gt 2" is false and "@half ge 2" true, yet "@half = 2" is
// false. Bits: 15 bitand 6 is 6, and 5 bitxor 3 is 101 ^ 011 = 110, again 6. A pair added to a
// dictionary is value then key: (5, 7) gives {7:5}, and (6, 7) then replaces it with {7:6}. "0 |
// 5" stays 0 because zero is not false. With nil on one side "+" keeps the other side, while "5 ~
// @nil" is nil.
TEST(ADMEvaluationOperators, ValuesAndErrors) {
  const EvalCase cases[] = {
      // equality: nil only equals nil; booleans are not the numbers 1 and 0
      {"@nil = @nil", "true", ""},
      {"@nil = 0", "false", ""},
      {"@nil != 0", "true", ""},
      {"\"abc\" eq @text", "true", ""},
      {"@true = 1", "false", ""},
      {"@false = 0", "false", ""},
      {"@half = 2", "false", ""},
      // or and and keep their operands' values
      {"@nil | 5", "5", ""},
      {"0 | 5", "0", ""},
      {"@false | @nil", "nil", ""},
      {"@true & 7", "7", ""},
      {"7 & @true", "7", ""},
      {"@nil and @true", "nil", ""},
      {"@true then \"yes\" else \"no\"", "\"yes\"", ""},
      {"@false then \"yes\" else \"no\"", "\"no\"", ""},
      // comparisons and bits work on the integer values
      {"3 lt 5", "true", ""},
      {"5 le 5", "true", ""},
      {"@half gt 2", "false", ""},
      {"@half ge 2", "true", ""},
      {"3 lt @nil", "nil", "2: Incorrect types for comparison operation"},
      {"@true lt 1", "nil", "2: Incorrect types for comparison operation"},
      {"\"3\" lt 5", "nil", "2: Incorrect types for comparison operation"},
      {"0x0F bitand 6", "6", ""},
      {"@nil bitor 4", "4", ""},
      {"5 bitxor 3", "6", ""},
      {"@false bitor 4", "nil", "2: Incorrect types for comparison operation"},
      // "+" concatenates texts and extends collections; there is no sum
      {"1 + 2", "\"12\"", ""},
      {"-1 + @text + @half", "\"-1abc2.5\"", ""},
      {"@nil + 5", "\"5\"", ""},
      {"@nil + @nil", "nil", ""},
      {"@true + 1", "nil", "2: Incorrect types for + operation"},
      {"1 + @false", "nil", "2: Incorrect types for + operation"},
      {"_Array(1) + 2", "[1 2]", ""},
      {"_Array(1) + _Array(2, 3)", "[1 2 3]", ""},
      {"_Array(1) + @nil", "[1]", ""},
      {"_Array(1) + @true", "[1 true]", ""},
      {"_Dictionary() + (5, 7)", "{7:5}", ""},
      {"_Dictionary() + (5, 7) + (6, 7)", "{7:6}", ""},
      {"_Dictionary() + (@nil, 7)", "{}", ""},
      {"_Dictionary() + 5", "nil", "2: Incorrect arguments for + operation"},
      {"_Dictionary() + (1, 2, 3)", "nil", "2: Incorrect arguments for + operation"},
      {"5 ~ 6", "\"56\"", ""},
      {"5 ~ @nil", "nil", ""},
      {"@true ~ 6", "nil", "2: Incorrect types for + operation"},
      // not answers only nil and booleans
      {"!@nil", "true", ""},
      {"!@true", "false", ""},
      {"!5", "nil", ""},
      // lists and procedures
      {"()", "nil", "1: Evaluating item with type: 6"},
      {"1, 2", "list(1, 2)", ""},
      {"_F(1, , 3)", "\"F(1, nil, 3)\"", ""},
      {"_F()", "\"F<none>\"", ""},
      {"_F 1", "\"F(1)\"", ""},
      {"@seven _F (1, 2)", "\"F(@seven, 1, 2)\"", ""},
      {"@seven _F ()", "\"F(@seven)\"", ""},
      {"(1, 2) _F 3", "nil", "1: Applying member proc to the list"},
      {"() _F 3", "nil", ""},
      {"{Supplies}[K].level", "\"Supplies/level/K\"", ""},
      // an error never stops the enclosing expression
      {"(3 lt @nil) | \"fallback\"", "\"fallback\"", "2: Incorrect types for comparison operation"},
  };
  for (const EvalCase& c : cases) {
    // Built again for each row, since errors stay in the context.
    FakeEvaluationContext context = WithSelectors();
    EXPECT_EQ(Evaluate(c.text, context), c.value) << c.text;
    // Checked for successful rows too, where "" proves that no error was reported.
    EXPECT_EQ(LastError(context), c.error) << c.text;
  }
}

TEST(ADMEvaluationOperators, ShortCircuitsSkipTheRightOperand) {
  // In each text the left operand settles the result: false or nil for "and", a value for "or",
  // nil for "~", and a boolean that "+" rejects.
  for (const char* text : {"@false & @x", "@nil and @x", "7 | @x", "@nil ~ @x", "@true + @x"}) {
    // A new context per text starts the count of @x afresh.
    FakeEvaluationContext context;
    Evaluate(text, context);
    EXPECT_EQ(context.selectorEvaluations["x"], 0) << text;
  }
  FakeEvaluationContext context;
  Evaluate("@x = @x", context);
  // Equality needs both sides, and the same selector written twice is evaluated twice, so its
  // value is not cached between uses.
  EXPECT_EQ(context.selectorEvaluations["x"], 2);
}

// Gives each operator class a kind it does not handle: concatenation takes two operands and "not"
// takes one. No operands are attached, and the result must be nil with an error.
TEST(ADMEvaluationOperators, OperatorItemsOfForeignKinds) {
  FakeEvaluationContext context;
  ADMEvaluationUnaryOperation unary(kADMItemConcat);
  EXPECT_TRUE(unary.evaluate(context).isNil());
  EXPECT_EQ(LastError(context), "2: Incorrect unary operation");
  ADMEvaluationBinaryOperation binary(kADMItemNot);
  EXPECT_TRUE(binary.evaluate(context).isNil());
  // The message carries the number of the item kind, so renumbering the kinds changes this text.
  // The context still holds the earlier error, but the newest one is read.
  EXPECT_EQ(LastError(context), "2: Unknown operation type: 35");
}

TEST(ADMEvaluationError, DescribesItself) {
  ADMEvaluationErrorRef error = ADMEvaluationError::errorWithCategory(2, CFSTR("Unknown operation type: %d"), 7);
  // copyDescription returns a reference the caller owns, which the owner object releases.
  TRVCFOwner<CFStringRef> description(error->copyDescription());
  EXPECT_EQ(Utf8(description), "Error 2: Unknown operation type: 7");

  FakeEvaluationContext context;
  // A null error is still recorded, as a run-time error of category 2 with a general text.
  context.setRuntimeError(nullptr);
  EXPECT_EQ(LastError(context), "2: Unknown error");
  context.clearErrors();
  // After clearing, the context reads as if nothing had been reported.
  EXPECT_EQ(LastError(context), "");
}

}  // namespace
