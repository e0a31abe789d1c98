// Status services made by name and reached through the caching proxy: one
// service and cache per name, answers kept per question, feature paths, and
// the language reaching a service through a proxy.
#include <commandfilter/ADMArrayEvaluationContext.h>
#include <commandfilter/ADMBoxedValue.h>
#include <commandfilter/ADMEvaluationProcessor.h>
#include <commandfilter/ADMOperationCall.h>
#include <commandfilter/ADMStatusServiceProxy.h>

#include <objcruntime/AutoreleasePool.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Counts across all tests of the process, so a test that checks it sets it to zero first.
int gFactoryCalls = 0;
// Calls that got as far as the service, keyed by the question ("text K", "other 1") or by the
// operation name. A call answered from the proxy's cache leaves no trace here, which is how the
// tests tell the two apart.
std::map<std::string, int> gCalls;

// Gives "" for a nil value or one that is not a text, so comparing an error with "" checks that
// there is none.
std::string Text(const ADMValue& value) {
  char buffer[256] = "";
  if (value.isString())
    CFStringGetCString(static_cast<CFStringRef>(value.object()), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// CFNumberCreate returns an owned reference, which the value takes over; callers release nothing.
ADMValue Number(int32_t n) { return ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt32Type, &n)); }

// Levels answer by the identifier's text form; "X" has none. Only the
// feature "levels" is supported; its property "count" answers 2.
class ALevelsService : public objc::Object {
 public:
  // The level is ten times the length of the text: "K" gives 10, "CM" gives 20. The key's prefix
  // keeps the number 1 and the text "1" apart, since both have the text form 1. Counting comes
  // before the test for "X", so a question answered with null is counted too.
  objc::Object* supplyLevelForIdentifier(objc::Object* identifier) {
    ADMValue id = ADMBoxedValue::valueOf(identifier);
    CFStringRef text = id.copyTextForm();
    char buffer[64] = "";
    CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
    CFRelease(text);
    std::string key = std::string(id.isString() ? "text " : "other ") + buffer;
    ++gCalls[key];
    if (key == "text X") return nullptr;
    return ADMBoxedValue::autoreleasedObjectFor(Number(static_cast<int32_t>(std::strlen(buffer)) * 10));
  }
  bool isSupportedFeature(objc::Object* feature) {
    ++gCalls["isSupportedFeature:"];
    return Text(ADMBoxedValue::valueOf(feature)) == "levels";
  }
  objc::Object* valueForFeatureProperty(objc::Object*, objc::Object* property) {
    ++gCalls["valueForFeature:property:"];
    return ADMBoxedValue::autoreleasedObjectFor(Number(Text(ADMBoxedValue::valueOf(property)) == "count" ? 2 : 0));
  }
};

class ALevelsFactory : public objc::Object {
 public:
  // Makes a new service at each call, so it is up to the creator to keep one per name; the counter
  // shows whether it does.
  objc::Object* statusServiceForDMFServiceInfo(objc::Object*) {
    ++gFactoryCalls;
    return objc::Autorelease(objc::class_createInstance(objc::objc_getClass("ALevelsService")));
  }
};

// Calls arrive by selector name, so these strings must match the ones the tests and the expression
// use, colons included. ALevelsFactory finds the class by the first string.
OBJC_REGISTER_CLASS(kService, {"ALevelsService",
                               nullptr,
                               []() -> objc::Object* { return new ALevelsService(); },
                               {},
                               {objc::Method<&ALevelsService::supplyLevelForIdentifier>("supplyLevelForIdentifier:"),
                                objc::Method<&ALevelsService::isSupportedFeature>("isSupportedFeature:"),
                                objc::Method<&ALevelsService::valueForFeatureProperty>("valueForFeature:property:")}});
// The registered name differs from the C++ class name. It contains "Levels", the service name the
// tests ask for.
OBJC_REGISTER_CLASS(
    kFactory, {"ADMLevelsServiceFactory",
               nullptr,
               []() -> objc::Object* { return new ALevelsFactory(); },
               {},
               {objc::Method<&ALevelsFactory::statusServiceForDMFServiceInfo>("statusServiceForDMFServiceInfo:")}});

// Any object serves as the resolved printer's service info here.
struct Printer {
  // The creation reference is given up only after the creator has been built from the object; from
  // then on the fixture itself owns no reference to it.
  Printer() : info(objc::class_createInstance(kService)), creator(info) { info->release(); }
  ADMValue proxy(CFStringRef name) { return creator.proxyForServiceName(name); }
  // Declared first so that it exists before the other members and is drained after the creator is
  // destroyed; autoreleased answers live until then.
  objc::AutoreleasePool pool;
  objc::Object* info;
  ADMStatusServiceCreatorBase creator;
};

// Success of the call and its answer are separate: for "X" the call succeeds and the result is
// nil.
ADMValue Ask(const ADMValue& proxy, const ADMValue& identifier) {
  ADMValue result;
  EXPECT_TRUE(
      ADMCallOperation(proxy.instance(), objc::sel_registerName("supplyLevelForIdentifier:"), {identifier}, result));
  return result;
}

TEST(ADMStatusServiceProxy, ReachesTheServiceOncePerQuestion) {
  gCalls.clear();
  Printer printer;
  ADMValue first = printer.proxy(CFSTR("Levels")), second = printer.proxy(CFSTR("Levels"));
  auto* a = static_cast<ADMStatusServiceProxy*>(first.instance());
  auto* b = static_cast<ADMStatusServiceProxy*>(second.instance());
  EXPECT_EQ(a->realServiceObject(), b->realServiceObject()) << "one service per name";
  EXPECT_EQ(a->cache(), b->cache()) << "and one cache";
  ADMValue k = ADMValue::retained(CFSTR("K")), x = ADMValue::retained(CFSTR("X"));
  EXPECT_EQ(Ask(first, k).intValue(), 10);
  // Asked through the other proxy, yet the count for K stays at 1 because both share one cache.
  EXPECT_EQ(Ask(second, k).intValue(), 10);
  EXPECT_EQ(gCalls["text K"], 1);
  EXPECT_TRUE(Ask(first, x).isNil());
  EXPECT_TRUE(Ask(first, x).isNil());
  EXPECT_EQ(gCalls["text X"], 1) << "a none answer is kept too";
  // The number 1 and the text "1" are two questions.
  Ask(first, Number(1));
  Ask(first, ADMValue::retained(CFSTR("1")));
  EXPECT_EQ(gCalls["other 1"], 1);
  EXPECT_EQ(gCalls["text 1"], 1);
  // Calls that are not cached reach the service every time.
  ADMValue result;
  for (int i = 0; i < 2; ++i)
    ADMCallOperation(a, objc::sel_registerName("isSupportedFeature:"), {ADMValue::retained(CFSTR("levels"))}, result);
  EXPECT_EQ(gCalls["isSupportedFeature:"], 2);
  // The proxy was made before this call and must still answer after it. The kept answer for K is
  // gone, so its count goes from 1 to 2.
  printer.creator.reinitializeServices();
  EXPECT_EQ(Ask(first, k).intValue(), 10);
  EXPECT_EQ(gCalls["text K"], 2) << "a new session asks again";
}

TEST(ADMStatusServiceProxy, FeaturePaths) {
  Printer printer;
  ADMValue proxyValue = printer.proxy(CFSTR("Levels"));
  auto* proxy = static_cast<ADMStatusServiceProxy*>(proxyValue.instance());
  // The cases run in order on one proxy, and the third relies on the second having been asked. The
  // service registers a method for feature with property only, so "levels" alone or with three
  // components gives an error although the feature is supported.
  const struct {
    std::vector<const char*> path;
    const char* value;
    const char* error;
  } cases[] = {
      {{"levels", "count"}, "2", ""},
      {{"levels", "a", "b", "c"}, "", "Incorrect path"},
      {{"levels", "a", "b", "c"}, "", ""},  // kept: no error the second time
      {{}, "", "Path is empty"},
      {{"other"}, "", "Feature is not supported"},
      {{"levels"}, "", "Value for feature functionality is not supported"},
      {{"levels", "count", "K"}, "", "Value for feature, property and identifier functionality is not supported"},
  };
  for (const auto& c : cases) {
    CFMutableArrayRef path = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const char* component : c.path) {
      // The array retains what is appended, so the text survives its owner's release at the end of
      // each turn.
      TRVCFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, component, kCFStringEncodingUTF8));
      CFArrayAppendValue(path, text);
    }
    // Set to null for each case, because a case without an error must be seen to leave it so.
    CFStringRef error = nullptr;
    ADMValue value = proxy->valueForFeaturePathComponents(path, &error);
    CFRelease(path);
    // Nil becomes "" while a number 0 would become "0", so a missing value cannot pass for a zero.
    EXPECT_EQ(value.isNil() ? "" : std::to_string(value.intValue()), c.value) << c.error;
    EXPECT_EQ(Text(ADMValue::adopted(error)), c.error);
  }
}

TEST(ADMStatusServiceCreator, ServicesByNameOnceUntilReinitialized) {
  gFactoryCalls = 0;
  Printer printer;
  EXPECT_NE(printer.creator.statusServiceForName(CFSTR("Levels")), nullptr);
  // Only non-null is checked here; the factory count of 1 below shows that the second request
  // reused the first service.
  EXPECT_NE(printer.creator.statusServiceForName(CFSTR("Levels")), nullptr);
  EXPECT_EQ(gFactoryCalls, 1);
  EXPECT_EQ(printer.creator.statusServiceForName(CFSTR("Nothing")), nullptr);
  EXPECT_EQ(printer.creator.statusServiceForName(CFSTR("")), nullptr);
  // Unresolved printer: no services; a proxy answers nil and "Empty service".
  ADMStatusServiceCreatorBase unresolved(nullptr);
  EXPECT_FALSE(unresolved.servicesAvailable());
  ADMValue proxy = unresolved.proxyForServiceName(CFSTR("Levels"));
  // Starts at 5 so that the nil check proves the call overwrote it.
  ADMValue result = Number(5);
  EXPECT_TRUE(
      ADMCallOperation(proxy.instance(), objc::sel_registerName("supplyLevelForIdentifier:"), {Number(1)}, result));
  EXPECT_TRUE(result.isNil()) << "a zero answer without a service";
  CFStringRef error = nullptr;
  // CFArrayCreate takes a C array of pointers; the address of this single variable serves as an
  // array of one.
  const void* feature = CFSTR("levels");
  TRVCFOwner<CFArrayRef> path(CFArrayCreate(nullptr, &feature, 1, &kCFTypeArrayCallBacks));
  EXPECT_TRUE(
      static_cast<ADMStatusServiceProxy*>(proxy.instance())->valueForFeaturePathComponents(path, &error).isNil());
  EXPECT_EQ(Text(ADMValue::adopted(error)), "Empty service");
}

TEST(ADMStatusServiceProxy, TheLanguageReachesTheServiceThroughIt) {
  gCalls.clear();
  Printer printer;
  ADMValue proxy = printer.proxy(CFSTR("Levels"));
  const void* ids[] = {CFSTR("K"), CFSTR("CM")};
  TRVCFOwner<CFArrayRef> list(CFArrayCreate(nullptr, ids, 2, &kCFTypeArrayCallBacks));
  ADMArrayEvaluationContext context(proxy.instance(), nullptr, list);
  // One step moves from "K" to "CM", as the expected values below show.
  context.iterateNext();
  ADMEvaluationProcessor processor(
      CFSTR("@supplyLevelForIdentifier: + _CallMethod(@service, \"supplyLevelForIdentifier:\", @element)"), context);
  // Both halves ask for the level of "CM", 20 each, and here + joins them as texts: "2020", not
  // 40. The second half is answered from the cache, hence a single call.
  EXPECT_EQ(Text(processor.execute()), "2020");
  EXPECT_EQ(gCalls["text CM"], 1);
}

}  // namespace
