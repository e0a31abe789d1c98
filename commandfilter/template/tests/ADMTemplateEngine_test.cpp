// The template engine over a fixture printer: values of every kind of key,
// their errors, caching across requests and sessions, and the string
// procedures it adds.
#include <commandfilter/ACommandFilterTemplateEngine.h>
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureRun.h>
#include <commandfilter/ADMFixtureStatusService.h>

#include <gtest/gtest.h>

#include <CFOwner.h>

#include <string>

namespace {

CFDictionaryRef Plist(const std::string& body) {
  return ADMCopyFixtureFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>");
}

const char kPrinter[] = R"(<dict><key>Services</key><dict><key>Printer</key><dict>
  <key>DeviceState</key><string>idle</string>
  <key>SupplyLevels</key><dict><key>K</key><integer>40</integer><key>C</key><integer>75</integer></dict>
</dict></dict></dict>)";

std::string Entry(const char* key, const std::string& info) {
  return std::string("<key>") + key + "</key><dict>" + info + "</dict>";
}

std::string Text(const char* key, const char* text) {
  return std::string("<key>") + key + "</key><string>" + text + "</string>";
}

const std::string kPrinterService = Text("ServiceName", "Printer");

const std::string kTemplate =
    "<dict><key>TemplateValues</key><dict>" + Entry("State", Text("Value", "@deviceState") + kPrinterService) +
    Entry("Levels", Text("Range", "_AllKeys({SupplyLevels})") + Text("Value", "@supplyLevelForIdentifier:") +
                        kPrinterService) +
    Entry("Empty", Text("Range", "_Array()") + Text("Value", "@element")) +
    Entry("EmptyNo", Text("Range", "_Array()") + Text("Value", "@element") + Text("AcceptsEmptyArray", "NO")) +
    Entry("EmptyFalse", Text("Range", "_Array()") + Text("Value", "@element") + "<key>AcceptsEmptyArray</key><false/>") +
    Entry("NoneDict", "<key>Value</key><dict>" + Text("a", "@nil") + Text("b", "@nil") + "</dict>") +
    Entry("OneDict", "<key>Value</key><dict>" + Text("a", "@nil") + Text("b", "1 + 1") + "</dict>") +
    Entry("Number", "<key>Value</key><integer>5</integer>") +
    Entry("NilFilter", Text("Filter", "@nil") + Text("Value", "1")) +
    Entry("FalseFilter", Text("Filter", "@false") + Text("Value", "1")) +
    Entry("ZeroFilter", Text("Filter", "0") + Text("Value", "1")) +
    Entry("Filtered", Text("Range", "_Array(1, 2, 3)") + Text("Filter", "@element gt 1") +
                          Text("Value", "@element + \"!\"")) +
    Entry("Other", Text("Value", "[State] ~ _TemplateValue(\"Const\")")) +
    Entry("Self", Text("Value", "[Self] ~ 1")) + Entry("Input", Text("Value", "_InputValue(\"Copies\")")) +
    Entry("Const", Text("Value", "$Two")) + Entry("Macro", Text("Value", "_Twice(3)")) +
    Entry("Broken", Text("Filter", "1")) + Entry("Bad", Text("Value", "_Nope()")) +
    Entry("Raise", Text("Value", "_CallMethod(@service, \"raise\")") + kPrinterService) +
    "<key>NotADictionary</key><string>1</string></dict>" +
    "<key>TemplateConstants</key><dict>" + Text("Two", "1 + 1") + "</dict>" +
    "<key>TemplateMacroses</key><dict>" + Text("Twice", "@arg0 + @arg0") + "</dict></dict>";

struct Engine {
  Engine() : printer(Plist(kPrinter)), templ(Plist(kTemplate)), inputs(Plist("<dict><key>Copies</key><integer>2</integer></dict>")) {
    auto made = std::make_unique<ADMFixtureConfiguration>(printer);
    creator = made.get();
    engine = std::make_unique<ACommandFilterTemplateEngine>(std::move(made), templ, inputs);
  }
  std::string value(const char* key) {
    __CFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return ADMShowValue(engine->templateValueForKey(name));
  }
  __CFOwner<CFDictionaryRef> printer, templ, inputs;
  ADMFixtureConfiguration* creator;
  std::unique_ptr<ACommandFilterTemplateEngine> engine;
};

TEST(ADMTemplateEngine, ValuesOfEachKindOfKey) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"State", "\"idle\""},
      {"Levels", "[40 75]"},
      {"Empty", "[]"},
      {"EmptyNo", "nil"},
      {"EmptyFalse", "[]"},
      {"NoneDict", "nil"},
      {"OneDict", "{\"b\":\"11\"}"},
      {"Number", "nil"},
      {"NilFilter", "1"},
      {"FalseFilter", "nil"},
      // the number 0 is not the boolean false
      {"ZeroFilter", "1"},
      {"Filtered", "[\"2!\" \"3!\"]"},
      {"Other", "\"idle11\""},
      // a value that asks for itself gets nil there
      {"Self", "nil"},
      {"Input", "2"},
      {"Const", "\"11\""},
      {"Macro", "\"33\""},
      {"Broken", "nil"},
      {"Bad", "nil"},
      {"Missing", "nil"},
      {"NotADictionary", "nil"},
      {"", "nil"},
  };
  Engine e;
  __CFOwner<CFDictionaryRef> none(e.engine->copyErrorInfo());
  EXPECT_FALSE(none) << "no errors before any request";
  for (const auto& c : cases) EXPECT_EQ(e.value(c.key), c.value) << c.key;
  __CFOwner<CFDictionaryRef> errors(e.engine->copyErrorInfo());
  EXPECT_EQ(ADMShowValue(ADMValue::retained(errors.get())),
            "{\"Broken\":{\"category\":3 \"description\":\"Failed to create processor\"} "
            "\"Bad\":{\"category\":2 \"description\":\"Can not find procedure Nope\"}}");
}

TEST(ADMTemplateEngine, AValueReachesThePrinterOncePerSession) {
  Engine e;
  EXPECT_EQ(e.value("State"), "\"idle\"");
  EXPECT_EQ(e.value("State"), "\"idle\"");
  ADMFixtureStatusService* service = e.creator->service("Printer");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->calls["deviceState"], 1);
  e.engine->templateProcessor()->startNewSession(false);
  EXPECT_EQ(e.value("State"), "\"idle\"");
  EXPECT_EQ(service->calls["deviceState"], 2);
  EXPECT_EQ(e.creator->reinitializations, 0);
  e.engine->templateProcessor()->startNewSession(true);
  EXPECT_EQ(e.creator->reinitializations, 1);
  EXPECT_EQ(e.creator->service("Printer"), nullptr) << "services dropped";
}

TEST(ADMTemplateEngine, ARaisedExceptionGivesNilAndIsNotCached) {
  Engine e;
  EXPECT_EQ(e.value("Raise"), "nil");
  EXPECT_EQ(e.value("Raise"), "nil");
  EXPECT_EQ(e.creator->service("Printer")->calls["raise"], 2);
}

TEST(ADMTemplateEngine, NothingWithoutServicesOrTemplate) {
  __CFOwner<CFDictionaryRef> unavailable(Plist("<dict><key>ServicesAvailable</key><false/></dict>"));
  __CFOwner<CFDictionaryRef> templ(Plist(kTemplate));
  ACommandFilterTemplateEngine noServices(std::make_unique<ADMFixtureConfiguration>(unavailable), templ, nullptr);
  EXPECT_TRUE(noServices.templateValueForKey(CFSTR("Number")).isNil());
  EXPECT_TRUE(noServices.templateValueForKey(CFSTR("Input")).isNil());
  ACommandFilterTemplateEngine noTemplate(std::make_unique<ADMFixtureConfiguration>(nullptr), nullptr, nullptr);
  EXPECT_EQ(noTemplate.templateProcessor(), nullptr);
  EXPECT_TRUE(noTemplate.templateValueForKey(CFSTR("State")).isNil());
}

TEST(ADMTemplateEngine, StringProcedures) {
  Engine e;  // the engine adds them
  const struct {
    const char* text;
    const char* value;
    const char* error;
  } cases[] = {
      {"_Enquote(\"a\")", "\"\"a\"\"", ""},
      {"_Enquote(\"a\", \"<>\")", "\"<a>\"", ""},
      {"_Enquote(\"a\", \"'\")", "\"'a'\"", ""},
      {"_Enquote(\"a\", \"\")", "\"\"a\"\"", ""},
      {"_Enquote(\"a\", \"[]x\")", "\"[a]\"", ""},
      {"_Enquote(\"\")", "\"\"", ""},
      {"_Enquote(5)", "nil", ""},
      {"_Enquote()", "nil", "2: Incorrect number of arguments in _Enquote"},
      {"_Enquote(\"a\", \"b\", \"c\")", "nil", "2: Incorrect number of arguments in _Enquote"},
      {"_EndLine()", "\"\n\"", ""},
      {"_EndLine(1, @nil)", "\"\n\"", ""},
  };
  for (const auto& c : cases) {
    __CFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8));
    ADMFixtureRun run = ADMRunFixtureExpression(text, nullptr);
    EXPECT_EQ(run.value, c.value) << c.text;
    EXPECT_EQ(run.error, c.error) << c.text;
  }
}

}  // namespace
