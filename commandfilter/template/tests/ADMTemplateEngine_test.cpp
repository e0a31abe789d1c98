// The template engine over a fixture printer: values of every kind of key,
// their errors, caching across requests and sessions, and the string
// procedures it adds.
#include <commandfilter/ACommandFilterTemplateEngine.h>
#include <commandfilter/ACommandFilterTemplateEngineFactoryService.h>
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureRun.h>
#include <commandfilter/ADMFixtureStatusService.h>

#include <TRVDeviceModel/DMCoreFactory.h>

#include <Core/DMModelDatabase.h>

#include <objcruntime/AutoreleasePool.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <string>

namespace {

// The caller owns the result. The body is pasted in unchanged, so it must be well-formed property
// list XML.
CFDictionaryRef Plist(const std::string& body) {
  return ADMCopyFixtureFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body +
                                "</plist>");
}

// The levels 40 and 75 come back in this order in the "Levels" case, which walks the keys of
// SupplyLevels.
const char kPrinter[] = R"(<dict><key>Services</key><dict><key>Printer</key><dict>
  <key>DeviceState</key><string>idle</string>
  <key>SupplyLevels</key><dict><key>K</key><integer>40</integer><key>C</key><integer>75</integer></dict>
</dict></dict></dict>)";

// info is ready XML, so several Text() results can be joined to give one entry several options.
std::string Entry(const char* key, const std::string& info) {
  return std::string("<key>") + key + "</key><dict>" + info + "</dict>";
}

// The text is not escaped. Expressions with an ampersand or a less-than sign would break the XML,
// whereas double quotes are fine inside an element.
std::string Text(const char* key, const char* text) {
  return std::string("<key>") + key + "</key><string>" + text + "</string>";
}

// kTemplate below is built from this string during static initialization, which follows the order
// of definition within a source file, so this has to stay above it.
const std::string kPrinterService = Text("ServiceName", "Printer");

// Each entry under TemplateValues sets up one rule: "Broken" has no Value and so cannot be
// created, "Bad" calls a procedure that is not registered, and the three "Empty" entries differ
// only in AcceptsEmptyArray. "NotADictionary" is a plain text among them and is treated like an
// unknown key.
const std::string kTemplate =
    "<dict><key>TemplateValues</key><dict>" + Entry("State", Text("Value", "@deviceState") + kPrinterService) +
    Entry("Levels",
          Text("Range", "_AllKeys({SupplyLevels})") + Text("Value", "@supplyLevelForIdentifier:") + kPrinterService) +
    Entry("Empty", Text("Range", "_Array()") + Text("Value", "@element")) +
    Entry("EmptyNo", Text("Range", "_Array()") + Text("Value", "@element") + Text("AcceptsEmptyArray", "NO")) +
    Entry("EmptyFalse",
          Text("Range", "_Array()") + Text("Value", "@element") + "<key>AcceptsEmptyArray</key><false/>") +
    Entry("NoneDict", "<key>Value</key><dict>" + Text("a", "@nil") + Text("b", "@nil") + "</dict>") +
    Entry("OneDict", "<key>Value</key><dict>" + Text("a", "@nil") + Text("b", "1 + 1") + "</dict>") +
    Entry("Number", "<key>Value</key><integer>5</integer>") +
    Entry("NilFilter", Text("Filter", "@nil") + Text("Value", "1")) +
    Entry("FalseFilter", Text("Filter", "@false") + Text("Value", "1")) +
    Entry("ZeroFilter", Text("Filter", "0") + Text("Value", "1")) +
    Entry("Filtered",
          Text("Range", "_Array(1, 2, 3)") + Text("Filter", "@element gt 1") + Text("Value", "@element + \"!\"")) +
    Entry("Other", Text("Value", "[State] ~ _TemplateValue(\"Const\")")) + Entry("Self", Text("Value", "[Self] ~ 1")) +
    Entry("Input", Text("Value", "_InputValue(\"Copies\")")) + Entry("Const", Text("Value", "$Two")) +
    Entry("Macro", Text("Value", "_Twice(3)")) + Entry("Broken", Text("Filter", "1")) +
    Entry("Bad", Text("Value", "_Nope()")) +
    Entry("Raise", Text("Value", "_CallMethod(@service, \"raise\")") + kPrinterService) +
    "<key>NotADictionary</key><string>1</string></dict>" + "<key>TemplateConstants</key><dict>" + Text("Two", "1 + 1") +
    "</dict>" + "<key>TemplateMacroses</key><dict>" + Text("Twice", "@arg0 + @arg0") + "</dict></dict>";

// An engine over the fixture printer with its template and inputs. The engine is the last member
// and so is destroyed first, while the three dictionaries still exist.
struct Engine {
  Engine()
      : printer(Plist(kPrinter)),
        templ(Plist(kTemplate)),
        inputs(Plist("<dict><key>Copies</key><integer>2</integer></dict>")) {
    auto made = std::make_unique<ADMFixtureConfiguration>(printer);
    // Taken before the move, because the unique pointer is empty afterwards. The pointer is
    // borrowed and good only while the engine keeps the configuration.
    creator = made.get();
    engine = std::make_unique<ACommandFilterTemplateEngine>(std::move(made), templ, inputs);
  }
  std::string value(const char* key) {
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return ADMShowValue(engine->templateValueForKey(name));
  }
  TRVCFOwner<CFDictionaryRef> printer, templ, inputs;
  ADMFixtureConfiguration* creator;
  std::unique_ptr<ACommandFilterTemplateEngine> engine;
};

// In the expected texts a string keeps its quotes and a number has none. The plus sign joins here:
// "1 + 1" gives the text 11, and the macro called with 3 gives 33. "Other" joins the state idle
// with the constant's 11 into idle11.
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
  // One engine serves all the rows, so the errors they cause add up for the check after the loop.
  Engine e;
  TRVCFOwner<CFDictionaryRef> none(e.engine->copyErrorInfo());
  EXPECT_FALSE(none) << "no errors before any request";
  for (const auto& c : cases)
    EXPECT_EQ(e.value(c.key), c.value) << c.key;
  // Most nil rows leave no error. "Missing" and "NotADictionary" get no representation, and
  // "Number" or a false filter is an ordinary nil, so just the failed creation and the unknown
  // procedure are reported.
  TRVCFOwner<CFDictionaryRef> errors(e.engine->copyErrorInfo());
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
  // Two requests and one call: the second answer came from the session's cache.
  EXPECT_EQ(service->calls["deviceState"], 1);
  // Without a reset of the services the same service object goes on counting, so its counter moves
  // from 1 to 2.
  e.engine->templateProcessor()->startNewSession(false);
  EXPECT_EQ(e.value("State"), "\"idle\"");
  EXPECT_EQ(service->calls["deviceState"], 2);
  EXPECT_EQ(e.creator->reinitializations, 0);
  // The reset drops the services, so the pointer fetched above is not used after this call.
  e.engine->templateProcessor()->startNewSession(true);
  EXPECT_EQ(e.creator->reinitializations, 1);
  EXPECT_EQ(e.creator->service("Printer"), nullptr) << "services dropped";
}

TEST(ADMTemplateEngine, ARaisedExceptionGivesNilAndIsNotCached) {
  Engine e;
  EXPECT_EQ(e.value("Raise"), "nil");
  EXPECT_EQ(e.value("Raise"), "nil");
  // A value that is merely nil would be cached and leave the count at 1. The exception skips the
  // caching step, so both requests reach the service.
  EXPECT_EQ(e.creator->service("Printer")->calls["raise"], 2);
}

// Values and macros that refer to each other twice at each level: 40
// levels would take 2^40 steps or characters. Each is refused within the
// evaluation's bounds with an error naming the value asked for; a value
// that stays within them, and the next value asked for, are computed.
std::string Levels(const char* name, const char* first, const char* next, int levels) {
  // Level 0 takes the expression first, and each further level takes next with every # replaced by
  // the number below. For "Text" the third level reads "[Text2] + [Text2]".
  std::string entries = Entry((std::string(name) + "0").c_str(), Text("Value", first));
  for (int k = 1; k <= levels; ++k) {
    std::string text = next;
    // The loop ends because the inserted digits contain no # themselves.
    for (size_t at; (at = text.find('#')) != std::string::npos;)
      text.replace(at, 1, std::to_string(k - 1));
    entries += Entry((name + std::to_string(k)).c_str(), Text("Value", text.c_str()));
  }
  return entries;
}

TEST(ADMTemplateEngine, DoublingValuesAndMacrosAreRefusedByName) {
  std::string macros;
  // Each macro calls the one below it twice. Macro results do not go through the processor's value
  // cache, so _M40() would reach _M0() 2^40 times.
  macros += Text("M0", "\"a\"");
  for (int k = 1; k <= 40; ++k)
    macros += Text(("M" + std::to_string(k)).c_str(),
                   ("_GetSize(_Array(_M" + std::to_string(k - 1) + "(), _M" + std::to_string(k - 1) + "()))").c_str());
  // This macro has no end condition and doubles its argument on each call: ab, abab, abababab and
  // so on.
  macros += Text("Self", "_Self(@arg0 + @arg0)");
  // The loop writes 39 elements and the template adds the last, so "Aggregated" runs over 40
  // elements and would double its text at each.
  std::string ones;
  for (int k = 1; k < 40; ++k)
    ones += "1, ";
  // The "Text" and "List" values are cached per key, so there it is the size of the result that
  // doubles, not the number of requests. The "Many" expression contains no #, which gives six
  // equal entries under different names, each evaluated on its own.
  const std::string templ =
      "<dict><key>TemplateValues</key><dict>" + Levels("Text", "\"ab\"", "[Text#] + [Text#]", 40) +
      Levels("List", "_Array(1)", "_Array([List#], [List#])", 40) + Entry("Calls", Text("Value", "_M40()")) +
      Entry("Grows", Text("Value", "_Self(\"ab\")")) +
      Entry("Aggregated", Text("Value", ("_Aggregate(_Array(" + ones + "1), @initial + @initial, \"ab\")").c_str())) +
      Levels("Many", "_M11()", "_M11()", 5) + "</dict><key>TemplateMacroses</key><dict>" + macros + "</dict></dict>";
  TRVCFOwner<CFDictionaryRef> printer(Plist(kPrinter)), configuration(Plist(templ));
  ASSERT_TRUE(configuration);
  ACommandFilterTemplateEngine engine(std::make_unique<ADMFixtureConfiguration>(printer), configuration, nullptr);
  for (const char* key : {"Text40", "List40", "Calls", "Grows", "Aggregated"}) {
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    // The refusal shows as nil, and the report is fetched after each key to find the entry under
    // that key's own name.
    EXPECT_EQ(ADMShowValue(engine.templateValueForKey(name)), "nil") << key;
    TRVCFOwner<CFDictionaryRef> errors(engine.copyErrorInfo());
    auto entry = errors ? static_cast<CFDictionaryRef>(CFDictionaryGetValue(errors, name)) : nullptr;
    const std::string description =
        entry ? ADMShowValue(ADMValue::retained(CFDictionaryGetValue(entry, CFSTR("description")))) : "none";
    // Position 1 and not 0, because the shown text starts with a quotation mark. The match
    // therefore also proves that the message begins with the name of the value asked for.
    EXPECT_EQ(description.find(std::string("Template value ") + key + " refused: it needs more than"), 1u)
        << key << ": " << description;
  }
  // About 8,000 steps each: within a value's bound, not six together
  // within the session's; a new session counts again.
  engine.templateProcessor()->startNewSession(false);
  // _M11() makes 1 + 2 + 4 and so on up to 2048 macro calls, 4095 together, and gives the size of
  // a two-element array, 2.
  EXPECT_EQ(ADMShowValue(engine.templateValueForKey(CFSTR("Many0"))), "2");
  for (CFStringRef key : {CFSTR("Many1"), CFSTR("Many2"), CFSTR("Many3"), CFSTR("Many4")})
    engine.templateValueForKey(key);
  // The same expression succeeded as "Many0". What differs is the steps the five earlier values
  // have already taken from the session's 50000.
  EXPECT_EQ(ADMShowValue(engine.templateValueForKey(CFSTR("Many5"))), "nil");
  TRVCFOwner<CFDictionaryRef> errors(engine.copyErrorInfo());
  EXPECT_NE(ADMShowValue(ADMValue::retained(errors.get()))
                .find("Template value Many5 refused: it needs more than 50000 "
                      "evaluation steps together with the template's other"),
            std::string::npos);
  // The nil of "Many5" was cached, so the new session is needed both to forget it and to start the
  // count again.
  engine.templateProcessor()->startNewSession(false);
  EXPECT_EQ(ADMShowValue(engine.templateValueForKey(CFSTR("Many5"))), "2");
  ADMValue small = engine.templateValueForKey(CFSTR("Text12"));
  ASSERT_TRUE(small.isString());
  // Level 0 has 2 characters and each of the 12 levels doubles them: 2 * 4096 = 8192.
  EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(small.object())), 8192) << "\"ab\" doubled 12 times";
}

TEST(ADMTemplateEngine, NothingWithoutServicesOrTemplate) {
  // With services unavailable valueForKey() returns nil before it looks for a representation.
  TRVCFOwner<CFDictionaryRef> unavailable(Plist("<dict><key>ServicesAvailable</key><false/></dict>"));
  TRVCFOwner<CFDictionaryRef> templ(Plist(kTemplate));
  ACommandFilterTemplateEngine noServices(std::make_unique<ADMFixtureConfiguration>(unavailable), templ, nullptr);
  EXPECT_TRUE(noServices.templateValueForKey(CFSTR("Number")).isNil());
  EXPECT_TRUE(noServices.templateValueForKey(CFSTR("Input")).isNil());
  // A null template leaves the engine without a processor, and a request must still answer nil
  // instead of going through the null pointer.
  ACommandFilterTemplateEngine noTemplate(std::make_unique<ADMFixtureConfiguration>(nullptr), nullptr, nullptr);
  EXPECT_EQ(noTemplate.templateProcessor(), nullptr);
  EXPECT_TRUE(noTemplate.templateValueForKey(CFSTR("State")).isNil());
}

TEST(ADMTemplateEngine, StringProcedures) {
  Engine e;  // the engine adds them
  // The shown value adds its own pair of quotation marks around a text, so a quoted by default
  // appears with two on either side. An error is shown as its category, a colon and the
  // description.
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
    TRVCFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8));
    // No engine is passed in. The expression finds the procedures because creating the engine
    // above registered them for the whole process.
    ADMFixtureRun run = ADMRunFixtureExpression(text, nullptr);
    EXPECT_EQ(run.value, c.value) << c.text;
    EXPECT_EQ(run.error, c.error) << c.text;
  }
}

// The context's engine factory, made by class name as the context makes
// its services, over a provider of the run's printer.
class ATestServiceInfoProvider : public objc::Object {
 public:
  objc::Object* serviceInfo() {
    // The count lets the tests check when, and how often, the factory asks for the printer.
    ++asked;
    return info;
  }
  // Null stands for a run without a printer. The provider does not release the object; the Factory
  // fixture does.
  ADMServiceInfo* info = nullptr;
  int asked = 0;
};
// The registered method is what initialization inspects: it must be named "serviceInfo", return an
// object and take no arguments, or the provider is refused.
OBJC_REGISTER_CLASS(kProvider, {"ATestServiceInfoProvider",
                                nullptr,
                                []() -> objc::Object* { return new ATestServiceInfoProvider(); },
                                {},
                                {objc::Method<&ATestServiceInfoProvider::serviceInfo>("serviceInfo")}});

// The caller owns the new object. The model name decides which model-info file is read in the
// database test, and the state decides whether the printer counts as resolved.
ADMServiceInfo* NewPrinter(const char* model, unsigned state) {
  ADMServiceInfo* info = ADMCoreFactory::newServiceInfoWithURI(CFSTR("socket://10.0.0.7:9100/"));
  TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, model, kCFStringEncodingUTF8));
  info->setModelName(name);
  info->setServiceState(state);
  return info;
}

// Creates the service through the runtime alone, by class name and selector, and talks to it
// afterwards through its interface.
struct Factory {
  Factory() {
    objc::Class cls = objc::objc_getClass("ACommandFilterTemplateEngineFactoryService");
    EXPECT_TRUE(objc::class_respondsToSelector(cls, objc::sel_registerName("initWithServiceInfoProvider:")));
    made = objc::class_createInstance(cls);
    objc::Object* initialized = objc::Send<objc::Object*>(made, objc::sel_registerName("initWithServiceInfoProvider:"),
                                                          static_cast<objc::Object*>(&provider));
    // The cast keeps a null from a refused initialization, so tests can check service. On success
    // it is the same object as made, which is why only made is released.
    service = dynamic_cast<ICommandFilterTemplateEngineFactory*>(initialized);
  }
  ~Factory() {
    // The returned engines are autoreleased and so remain until the pool goes. As the first member
    // the pool is destroyed last, after this body has run.
    made->release();
    if (provider.info) provider.info->release();
    provider.release();
  }
  std::string value(ICommandFilterTemplateEngine* engine, const char* key) {
    // A text of its own keeps a missing engine apart from an engine whose value is nil.
    if (engine == nullptr) return "no engine";
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return ADMShowValue(engine->templateValueForKey(name));
  }
  // Declared before the other members so that it is already in place when they are created and the
  // constructor body runs.
  objc::AutoreleasePool pool;
  ATestServiceInfoProvider& provider = *static_cast<ATestServiceInfoProvider*>(objc::class_createInstance(kProvider));
  objc::Object* made = nullptr;
  ICommandFilterTemplateEngineFactory* service = nullptr;
};

// A complete dictionary element, so it can be a template by itself or be placed under a key of a
// model-info file. "Level" depends on the input parameters, which shows that they reach the
// engine.
const std::string kFactoryTemplate =
    "<dict><key>TemplateValues</key><dict>" + Entry("Sum", Text("Value", "1 + 2")) +
    Entry("Supplies", Text("Value", "{supportedSupplies}") + Text("ServiceName", "CapabilitiesInfoProvider")) +
    Entry("Level", Text("Value", "_InputValue(\"Copies\") + 0")) + "</dict></dict>";

TEST(ATemplateEngineFactory, EnginesForTheRunsPrinter) {
  const struct {
    const char* what;
    unsigned state;  // 9: no service info
    const char *sum, *supplies;
  } cases[] = {
      {"resolved", kDMServiceStateAccepted, "\"12\"", "[]"},
      {"not resolved", kDMServiceStateUnknown, "nil", "nil"},
      {"no printer", 9, "nil", "nil"},
  };
  TRVCFOwner<CFDictionaryRef> templ(Plist(kFactoryTemplate));
  for (const auto& c : cases) {
    // A new fixture for each row starts the provider's count at 0 and gives the row its own
    // printer.
    Factory f;
    ASSERT_NE(f.service, nullptr);
    // In the row with 9 the provider's info stays null, so the provider is asked and answers with
    // nothing.
    if (c.state != 9) f.provider.info = NewPrinter("Disc Jet 2", c.state);
    EXPECT_EQ(f.service->templateEngineForTemplate(nullptr, nullptr), nullptr) << c.what;
    EXPECT_EQ(f.provider.asked, 0) << "no template: the printer is not asked for";
    ICommandFilterTemplateEngine* engine = f.service->templateEngineForTemplate(templ, nullptr);
    // An engine is made even without a usable printer; the difference shows in its values, which
    // are nil.
    ASSERT_NE(engine, nullptr) << c.what;
    EXPECT_EQ(f.value(engine, "Sum"), c.sum) << c.what;
    EXPECT_EQ(f.value(engine, "Supplies"), c.supplies) << c.what << ": the model's capabilities service";
    // The printer is asked for once when the engine is made, and reading two values does not ask
    // again.
    EXPECT_EQ(f.provider.asked, 1) << c.what;
  }
  // Only an object that answers "serviceInfo" makes the service.
  objc::Object* made = objc::class_createInstance(objc::objc_getClass("ACommandFilterTemplateEngineFactoryService"));
  // A second factory service is a fitting wrong provider: it is a runtime object, but the one
  // selector registered for its class is the initializer, so "serviceInfo" is not found.
  objc::Object* other = objc::class_createInstance(objc::objc_getClass("ACommandFilterTemplateEngineFactoryService"));
  EXPECT_EQ(objc::Send<objc::Object*>(made, objc::sel_registerName("initWithServiceInfoProvider:"), other), nullptr);
  // The refusal before this stored no provider, so this call fails because of the null argument
  // and not as a repeated initialization.
  EXPECT_EQ(objc::Send<objc::Object*>(made, objc::sel_registerName("initWithServiceInfoProvider:"),
                                      static_cast<objc::Object*>(nullptr)),
            nullptr);
  // Refused initialization released neither object, so both are still the test's to release.
  other->release();
  made->release();
}

// Null and objects that are not text give an empty string, so the failure message below can print
// a null table name.
std::string Text(CFTypeRef s) {
  char buffer[1024] = "";
  if (s && CFGetTypeID(s) == CFStringGetTypeID())
    CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// Writes `clear` as the model-info file `name` of the table folder, enciphered
// as the model database keeps its files.
void Store(const std::string& folder, const std::string& name, const std::string& clear) {
  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  TRVCFOwner<CFStringRef> plain(CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8));
  // The database does not use the plain model name on disk, so the name is converted before the
  // file is written.
  TRVCFOwner<CFStringRef> real(manager->infoFileManager()->copyRealFileNameForFile(plain));
  TRVCFOwner<CFDataRef> in(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(clear.data()), static_cast<CFIndex>(clear.size())));
  TRVCFOwner<CFDataRef> out(manager->secureData()->encryptData(in, ADMSecureData::kContentsCipher));
  // In a helper a failed assertion leaves only the helper. The calling test is marked as failed
  // but continues.
  ASSERT_TRUE(real && out);
  testsupport::WriteFile(folder + "/" + Text(real.get()),
                         std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(out)),
                                     static_cast<std::size_t>(CFDataGetLength(out))));
}

TEST(ATemplateEngineFactory, TemplatesFromAModelDatabase) {
  testsupport::TempFolder root;
  // A table is the folder of its name in the location.
  const std::string table = root / "CommandFilterTemplates";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
  // The file is named after the model, which is how the printer's model name selects it. Of the
  // three files only this one has a dictionary under the key the factory reads.
  Store(table, "Disc Jet 2", head + "<key>CommandFilterTemplate</key>" + kFactoryTemplate + "</dict></plist>");
  Store(table, "Disc Jet 3", head + "<key>CommandFilterTemplate</key><string>1 + 2</string></dict></plist>");
  // A valid template, but under another key, so the lookup finds nothing.
  Store(table, "Disc Jet 4", head + "<key>Other</key>" + kFactoryTemplate + "</dict></plist>");
  // An ordinary file, used below as a location that cannot hold a table.
  testsupport::WriteFile(root / "file", "");
  TRVCFOwner<CFStringRef> folder(CFStringCreateWithCString(nullptr, root.Path().c_str(), kCFStringEncodingUTF8));
  TRVCFOwner<CFStringRef> file(CFStringCreateWithCString(nullptr, (root / "file").c_str(), kCFStringEncodingUTF8));
  TRVCFOwner<CFDictionaryRef> inputs(Plist("<dict><key>Copies</key><integer>2</integer></dict>"));
  // The expected "20" is the input Copies, 2, joined with 0. The other rows each fail at one step:
  // the type of the entry, its absence, a null argument or the registration.
  const struct {
    const char* model;
    CFStringRef name, location;
    const char* level;
  } cases[] = {
      {"Disc Jet 2", CFSTR("CommandFilterTemplates"), folder, "\"20\""},
      {"Disc Jet 3", CFSTR("CommandFilterTemplates"), folder, "no engine"},  // not a dictionary
      {"Disc Jet 4", CFSTR("CommandFilterTemplates"), folder, "no engine"},  // no entry
      {"Disc Jet 2", nullptr, folder, "no engine"},
      {"Disc Jet 2", CFSTR("CommandFilterTemplates"), nullptr, "no engine"},
      // A file cannot be registered: no engine, though the table stands.
      {"Disc Jet 2", CFSTR("CommandFilterTemplates"), file, "no engine"},
      {"Disc Jet 2", CFSTR("DMF"), folder, "no engine"},  // the reserved name
  };
  for (const auto& c : cases) {
    // The fixture is new for each row, but registration is made through a static call and not on
    // the service, so a table registered by an earlier row may still be known.
    Factory f;
    f.provider.info = NewPrinter(c.model, kDMServiceStateAccepted);
    EXPECT_EQ(f.value(f.service->templateEngineForDatabaseName(c.name, c.location, inputs), "Level"), c.level)
        << c.model << " " << Text(c.name);
  }
}

}  // namespace
