// The language's known hard cases in one place, run as trv-expr runs them:
// against the fixture's status service, macros, constants and input
// parameters, in a single-value context or, where a row gives elements, in
// an array context at its index. Each row: how the text compiles (null to
// skip), what it gives and what it leaves in the context.
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureRun.h>

#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

namespace {

// One expression with its setting and the three results compared for it. Everything is text, so an
// expected value is written exactly as the run prints it.
struct EdgeCase {
  // In these expressions _Dictionary takes a value before its key: _Dictionary(1, "b", 2, "a") has
  // the keys "b" and "a". A pair whose key is nil is left out, so _Dictionary(5, @nil) gives {},
  // while an odd number of arguments is an error.
  const char* text;
  // Itself an expression, such as _Array(10, 20, 30), not a ready list.
  const char* elements;  // null: a single-value context
  // Counts from 0, so over 10, 20, 30 index 1 makes @element 20. Index 3 is one past the end,
  // where @element is nil and no error is left.
  unsigned index;
  // Stated only by the first group of rows, where how the text is read matters; the later rows are
  // about what evaluation gives.
  const char* tree;  // "" for no root, null when it does not matter
  // Quotes tell a text from a number: "1 + 2" gives "12" in quotes because + joins texts, while
  // @element gives a bare 20. Zero is a value and differs from nil, so "0 | 5" stays 0.
  const char* value;
  // Independent of the value: "5 - 3" gives 5 and still leaves an error, while "_GetSize(5)" gives
  // nil and leaves none.
  const char* error;
};

// The caller owns the string returned; the loop below puts it in a TRVCFOwner to have it released.
CFStringRef NewText(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// The expected results rest on the fixture as much as on the language: _InputValue("Copies") is 2,
// and the supply level is 40 for "K" and 75 for 20. An edit to those fixture entries has to be
// matched in the rows.
TEST(ADMExpressionEdgeCases, Table) {
  // Shared by the rows that run in an array context. Its elements are unlike their positions, so
  // at index 1 a mix-up of @element (20) and @index (1) would show.
  const char* const list = "_Array(10, 20, 30)";
  // Some results take several steps. _Aggregate over 1 and 2, starting from 0, joins texts:
  // @initial goes from 0 to "01", and the result is "012". _Sort of 2 and 1 by 1 + @element
  // compares the keys "12" and "11", which puts 1 first. _Translate of 5 picks the values whose
  // key bits are all set in 5: keys 1 and 4 give 10 and 30, key 2 drops out, and key 0, having no
  // bits to miss, gives 40.
  const EdgeCase cases[] = {
      // Lexer, compiler and operators.
      {"5 - 3", nullptr, 0, "5", "5", "0: Incorrect token   at 4"},
      // the lexer's error, then the compiler's for the empty text left
      {"0xZ", nullptr, 0, "", "nil", "1: Incorrect Expression"},
      // the empty component stands for the element, which a single value lacks
      {"{x}..y", nullptr, 0, "{\"x\" \"\" \"y\"}", "nil", "2: No feature x"},
      {"@a #", nullptr, 0, "@a", "nil", "0: Incorrect token # at 4"},
      {"1 + 2", nullptr, 0, "(+ 1 2)", "\"12\"", ""},
      {"0 | 5", nullptr, 0, "(| 0 5)", "0", ""},
      {"_F(@a,)", nullptr, 0, "", "nil", "1: Incorrect Expression"},
      {"!!@a", nullptr, 0, "", "nil", "1: Incorrect Expression"},
      // Symbols and selectors.
      {"@true", nullptr, 0, nullptr, "true", ""},
      {"@true = 1", nullptr, 0, nullptr, "false", ""},
      {"@false", nullptr, 0, nullptr, "false", ""},
      {"@nil", nullptr, 0, nullptr, "nil", ""},
      {"@service", nullptr, 0, nullptr, "<ADMFixtureStatusService>", ""},
      {"@deviceState", nullptr, 0, nullptr, "\"idle\"", ""},
      {"@noSuchThing", nullptr, 0, nullptr, "nil", ""},
      {"@", nullptr, 0, nullptr, "nil", "2: No such selector:"},
      {"@element", list, 1, nullptr, "20", ""},
      {"@identifier", list, 1, nullptr, "20", ""},
      {"@index", list, 1, nullptr, "1", ""},
      {"@element", list, 3, nullptr, "nil", ""},
      {"{Supplies}..level", list, 1, nullptr, "75", ""},
      {"@supplyLevelForIdentifier:", list, 1, nullptr, "75", ""},
      // Macros: arguments, the calling context, errors where it was called.
      {"_Twice(5)", nullptr, 0, nullptr, "\"55\"", ""},
      {"_Args(5)", nullptr, 0, nullptr, "[1 [5]]", ""},
      {"_Args(@nil)", nullptr, 0, nullptr, "[1 [null]]", ""},
      {"_Elem()", list, 2, nullptr, "30", ""},
      {"_Bad()", nullptr, 0, nullptr, "nil", "2: Can not find procedure Nope"},
      {"_Nope(1)", nullptr, 0, nullptr, "nil", "2: Can not find procedure Nope"},
      {"_Loop()", nullptr, 0, nullptr, "nil", "2: Macro Loop nested too deeply"},
      // Constants: computed once, without service or template values.
      {"$Rate = $Rate", nullptr, 0, nullptr, "true", ""},
      {"$Svc", nullptr, 0, nullptr, "nil", ""},
      {"$Val", nullptr, 0, nullptr, "nil", ""},
      {"$Missing", nullptr, 0, nullptr, "nil", ""},
      // Iteration.
      {"_Aggregate(_Array(), @element, 5)", nullptr, 0, nullptr, "5", ""},
      {"_Aggregate(@nil, @element)", nullptr, 0, nullptr, "nil", ""},
      {"_Aggregate(3, @element)", nullptr, 0, nullptr, "nil", "2: Invalid args in Aggregate procedure"},
      {"_Aggregate(_Array(1, 2), @initial + @element, 0)", nullptr, 0, nullptr, "\"012\"", ""},
      // a failing step ends the iteration; its error stays inside
      {"_Aggregate(_Array(1, 2), _Nope(), 0)", nullptr, 0, nullptr, "0", ""},
      {"_AggregateIf(_Array(1, 2, 3), @element gt 1, @element, 0)", nullptr, 0, nullptr, "3", ""},
      {"_AggregateIf(_Array(1, 2, 3), @element gt 5, @element, 0)", nullptr, 0, nullptr, "0", ""},
      {"_Filter(_Array(1, 2, 3, 4), @index ge 2)", nullptr, 0, nullptr, "[3 4]", ""},
      {"_Filter(_Array(), @true)", nullptr, 0, nullptr, "[]", ""},
      {"_Sort(_Array(3, 1, 2), @element)", nullptr, 0, nullptr, "[1 2 3]", ""},
      {"_Sort(_Array(5, 6), @nil)", nullptr, 0, nullptr, "[5 6]", ""},
      {"_Sort(_Array(2, 1), 1 + @element)", nullptr, 0, nullptr, "[1 2]", ""},
      // keys 1, 2, 2: the second element keyed 2 goes before the first
      {"_Sort(_Array(\"a\", \"b\", \"c\"), _GetItem(_Dictionary(1, \"a\", 2, \"b\", 2, \"c\"), @element))", nullptr, 0,
       nullptr, "[\"a\" \"c\" \"b\"]", ""},
      {"_Sort(_Array(1, 2), _GetItem(_Array(1, \"x\"), @index))", nullptr, 0, nullptr, "nil",
       "2: Invalid args in Sort procedure"},
      // Collections.
      {"_Array(1, @nil, 2)", nullptr, 0, nullptr, "[1 2]", ""},
      {"_Dictionary(1, 2, 3)", nullptr, 0, nullptr, "nil", "2: Incorrect arguments number in Dictionary()"},
      {"_Dictionary(5, @nil)", nullptr, 0, nullptr, "{}", ""},
      // dictionaries keep their keys in the order they were stored
      {"_AllKeys(_Dictionary(1, \"b\", 2, \"a\"))", nullptr, 0, nullptr, "[\"b\" \"a\"]", ""},
      {"_GetSize(@nil)", nullptr, 0, nullptr, "0", ""},
      {"_GetSize(5)", nullptr, 0, nullptr, "nil", ""},
      {"_GetSize(1, 2)", nullptr, 0, nullptr, "nil", ""},
      {"_AllKeys(_Array(7, 8))", nullptr, 0, nullptr, "[0 1]", ""},
      {"_MaxValue(_Array(3, 9, 4))", nullptr, 0, nullptr, "9", ""},
      {"_MaxValue(_Array())", nullptr, 0, nullptr, "nil", ""},
      {"_MaxValue(_Array(1, \"a\"))", nullptr, 0, nullptr, "nil", ""},
      {"_Contains(_Array(1, 2), 1, 2)", nullptr, 0, nullptr, "true", ""},
      {"_Contains(_Array(1, @nil), @nil)", nullptr, 0, nullptr, "false", ""},
      {"_Contains(5, 1)", nullptr, 0, nullptr, "nil", "2: Incorrect arguments in Contains()"},
      {"_In(2, 1, 2, 3)", nullptr, 0, nullptr, "true", ""},
      {"_In(@nil, 1, @nil)", nullptr, 0, nullptr, "true", ""},
      {"_GetItem(_Array(7, 8), 1)", nullptr, 0, nullptr, "8", ""},
      {"_GetItem(_Array(7), 5, 0)", nullptr, 0, nullptr, "0", ""},
      {"_GetItem(_Array(7), @nil, 0)", nullptr, 0, nullptr, "nil", ""},
      {"_GetItem(@nil, 1, 9)", nullptr, 0, nullptr, "9", ""},
      {"_GetItem(_Array(7), 1 + 0)", nullptr, 0, nullptr, "nil", "2: Incorrect arguments number in GetItem()"},
      {"_GetKey(_Array(7, 8), 8)", nullptr, 0, nullptr, "1", ""},
      {"_GetKey(_Array(7), @nil, 4)", nullptr, 0, nullptr, "4", ""},
      {"_Translate(5, _Dictionary(10, 1, 20, 2, 30, 4, 40, 0))", nullptr, 0, nullptr, "[10 30 40]", ""},
      {"_Translate(_Array(1, 3), _Dictionary(10, 1))", nullptr, 0, nullptr, "[10]", ""},
      {"_Translate(2, _Dictionary(10, 1))", nullptr, 0, nullptr, "nil", ""},
      {"_Translate(\"x\", _Dictionary(10, 1))", nullptr, 0, nullptr, "nil", "2: Invalid args in Translate procedure"},
      {"_Union(_Array(1, 2), _Array(2, 3))", nullptr, 0, nullptr, "[1 2 3]", ""},
      {"_Union(_Array(), 7)", nullptr, 0, nullptr, "nil", ""},
      {"_Union(_Array(1, 1), _Array(1))", nullptr, 0, nullptr, "[1]", ""},
      {"_Intersect(_Array(1, 2, 3), _Array(3, 2, 2))", nullptr, 0, nullptr, "[3 2]", ""},
      {"_Exclude(_Array(1, 2, 1), _Array(2))", nullptr, 0, nullptr, "[1]", ""},
      {"_Exclude(_Array(1))", nullptr, 0, nullptr, "nil", "2: Incorrect number of arguments in _Exclude"},
      // Operations by name, with their type codes.
      {"_CallMethod(@service, \"supplyLevelForIdentifier:\", \"K\")", nullptr, 0, nullptr, "40", ""},
      {"_CallMethod(@service, \"supplyLevelForIdentifier:\", @element)", list, 1, nullptr, "75", ""},
      {"_CallMethod(@service, \"supplyLevelForIdentifier:\")", nullptr, 0, nullptr, "nil",
       "2: Invalid args in CallMethod procedure"},
      {"_CallMethod(@nil, \"deviceState\")", nullptr, 0, nullptr, "nil", "2: Invalid args in CallMethod procedure"},
      {"_CallMethod(5, \"deviceState\")", nullptr, 0, nullptr, "nil", "2: Invalid args in CallMethod procedure"},
      {"_CallMethod(@service, \"noSuchOperation\")", nullptr, 0, nullptr, "nil",
       "2: Invalid args in CallMethod procedure"},
      {"_CallMethod(@service, \"supplyCount\")", nullptr, 0, nullptr, "2", ""},
      {"_CallMethod(@service, \"isReady\")", nullptr, 0, nullptr, "true", ""},
      {"_CallMethod(@service, \"modelName\")", nullptr, 0, nullptr, "\"Disc 100\"", ""},
      {"_CallMethod(@service, \"reset\")", nullptr, 0, nullptr, "nil", ""},
      // External procedures.
      {"_External(\"Echo\")", nullptr, 0, nullptr, "\"Echo\"", ""},
      {"_External(\"Echo\", 7, @nil)", nullptr, 0, nullptr, "\"Echo(7, null)\"", ""},
      {"_External(\"EchoItems\", 7, @nil)", nullptr, 0, nullptr, "\"EchoItems(7, @nil)\"", ""},
      {"_External(\"\")", nullptr, 0, nullptr, "nil", "2: Invalid args in External procedure"},
      {"_External(\"Missing\")", nullptr, 0, nullptr, "nil", "2: Invalid args in External procedure"},
      {"_External(\"Not\")", nullptr, 0, nullptr, "nil", "2: Invalid args in External procedure"},
      // Input parameters, template values and services.
      {"_InputValue(\"Copies\")", nullptr, 0, nullptr, "2", ""},
      {"_InputValue(5)", nullptr, 0, nullptr, "nil", ""},
      {"_InputValue()", nullptr, 0, nullptr, "nil", "2: Incorrect number of arguments in _InputValue"},
      {"_TemplateValue(\"x\", 1)", nullptr, 0, nullptr, "nil", "2: Incorrect number of arguments in _TemplateValue"},
      {"_Service()", nullptr, 0, nullptr, "<ADMFixtureStatusService>", ""},
      {"_Service(@nil) = @service", nullptr, 0, nullptr, "true", ""},
      {"_Service(5)", nullptr, 0, nullptr, "nil", "2: Incorrect argument in _Service"},
      {"_Service(1, 2)", nullptr, 0, nullptr, "nil", "2: Incorrect number of arguments in _Service"},
      {"_ServiceValue(_Service(\"Ink\"), \"Level\")", nullptr, 0, nullptr, "9", ""},
      {"_ServiceValue(@nil, \"DeviceState\", @nil, @index)", nullptr, 0, nullptr, "\"idle\"", ""},
      {"_ServiceValue()", nullptr, 0, nullptr, "nil", "2: Incorrect number of arguments in _ServiceValue"},
      {"_ServiceValue(@nil, \"Broken\")", nullptr, 0, nullptr, "nil", "2: No feature Broken"},
  };
  std::string error;
  // Held for the whole loop, since every row runs against this same dictionary. A temporary path
  // string lives until the end of the full expression, so the pointer from c_str() is good for the
  // length of the call.
  TRVCFOwner<CFDictionaryRef> fixture(ADMCopyFixture(testsupport::SourcePath(EXPRESSION_FIXTURE).c_str(), error));
  // ASSERT leaves the test at once. Without the fixture the rows would fail for a reason that has
  // nothing to do with them.
  ASSERT_TRUE(fixture) << error;
  for (const EdgeCase& c : cases) {
    TRVCFOwner<CFStringRef> text(NewText(c.text));
    // A null stays null and isn't turned into an empty string, because null is what asks for the
    // single-value context. CFStringCreateWithCString also needs a real C string.
    TRVCFOwner<CFStringRef> elements(c.elements ? NewText(c.elements) : nullptr);
    ADMFixtureRun run = ADMRunFixtureExpression(text, fixture, elements, c.index);
    // The guard also keeps a null pointer out of the comparison, since comparing a std::string
    // with a null char pointer is undefined behaviour.
    if (c.tree) {
      EXPECT_EQ(run.tree, c.tree) << c.text;
    }
    // EXPECT lets the loop go on, so one run reports every row that differs, each named by its
    // expression.
    EXPECT_EQ(run.value, c.value) << c.text;
    // Compared for successful rows too, so a right value with a stray error still fails.
    EXPECT_EQ(run.error, c.error) << c.text;
  }
}

}  // namespace
