/*
 * Checks the lexer by turning a text into its items and comparing their joined descriptions,
 * together with the last error left in the context. One table drives it: each row is lexed with a
 * context of its own. Items found before an error still count, so a row can expect both items and
 * an error.
 */
#include <commandfilter/ADMEvaluationLexer.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "FakeEvaluationContext.h"

namespace {

struct LexCase {
  const char* text;
  const char* items;  // the items' descriptions, blank separated
  const char* error;  // the context's last error, "" for none
};

// Every item of `text`; the prefix procedure shows one operand slot, the
// infix one two.
std::string Lex(const char* text, FakeEvaluationContext& context) {
  TRVCFOwner<CFStringRef> string(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
  ADMEvaluationLexer lexer(string, context);
  std::string out;
  // A null item ends the loop, at the end of the text as well as after an error; only the context
  // tells the two apart.
  while (ADMEvaluationItemPtr item = lexer.nextItem())
    out += (out.empty() ? "" : " ") + item->description();
  return out;
}

// Positions of rejected characters count from 1: in "1.5" the point is at 2. Integers are clamped
// before the sign is applied, so -2147483648 becomes -2147483647. A procedure is infix after an
// operand, as in "@list _Contains 3", and prefix otherwise, as _F is after the comma. An index in
// brackets moves behind the path: {Supplies}[K].level ends in "K". An unclosed "[" name is
// accepted, while an unclosed "{" ends the items without an error.
TEST(ADMEvaluationLexer, TokensAndErrors) {
  const LexCase cases[] = {
      {"", "", ""},
      {" \t\r\n", "", ""},
      {"@a != @b", "@a (!= ? ?) @b", ""},
      {"@a ! = @b", "@a (!= ? ?) @b", ""},
      {"@a NE @b", "@a (!= ? ?) @b", ""},
      {"! @a", "(not ?) @a", ""},
      {"!", "(not ?)", ""},
      {"\"a,b\"", "\"a,b\"", ""},
      {"\"\"", "\"\"", ""},
      {"\"", "", "0: String parsing error at 2"},
      {"-12 0x1F -0x10 007", "-12 31 -16 7", ""},
      {"2147483648 -2147483648", "2147483647 -2147483647", ""},
      {"5 - 3", "5", "0: Incorrect token   at 4"},
      {"0xZ", "", "0: Incorrect token Z at 3"},
      {"1.5", "1", "0: Incorrect token . at 2"},
      {"@x And @y Then @z", "@x (& ? ?) @y (& ? ?) @z", ""},
      {"x plus y", "", "0: Incorrect operator at 2"},
      {"@a OR(@b)", "@a (| ? ?) ( @b )", ""},
      {"_Count(@list)", "(_Count ?) ( @list )", ""},
      {"@list _Contains 3", "@list (_Contains ? ?) 3", ""},
      {"(@a) _F @b", "( @a ) (_F ? ?) @b", ""},
      {"1, _F(2)", "1 (, ? ?) (_F ?) ( 2 )", ""},
      {"@ $ _", "@ $ (_ ? ?)", ""},
      {"@s:x: $Name_1 [Name with blanks]", "@s:x: $Name_1 [Name with blanks]", ""},
      {"[Open names", "[Open names]", ""},
      {"{ Supplies } {a.b} {x}. {x}..y", "{\"Supplies\"} {\"a.b\"} {\"x\"} {\"x\" \"\" \"y\"}", ""},
      {"{Supplies}[K].level", "{\"Supplies\" \"level\" \"K\"}", ""},
      {"{Supplies}[ K ]", "{\"Supplies\" \"K\"}", ""},
      {"@a {open", "@a", ""},
      {"{x}[open", "", ""},
      {"@a # @b", "@a", "0: Incorrect token # at 4"},
  };
  for (const LexCase& c : cases) {
    // A new context for each row keeps an earlier error from showing up in a later one.
    FakeEvaluationContext context;
    EXPECT_EQ(Lex(c.text, context), c.items) << c.text;
    EXPECT_EQ(LastError(context), c.error) << c.text;
  }
}

}  // namespace
