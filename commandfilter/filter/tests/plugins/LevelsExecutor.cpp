// A test executor plug-in: "ReportLevels" answers the printer's supply
// levels as the template engine of the filter context's service
// "TemplateEngineFactory" computes them, from the status service
// "FixtureLevels" this plug-in's factory makes over a fixture, each followed
// by what its external procedure "Percent" gives; "ReportMarkers" answers
// the same levels as the scheduler takes a printer's supply levels from a
// filter (an "ATTR:" line of marker-names and marker-levels).
#include <commandfilter/ADMBoxedValue.h>
#include <commandfilter/ADMExternalProcedure.h>
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureStatusService.h>
#include <commandfilter/ICommandFilterTemplateEngineFactory.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/AutoreleasePool.h>
#include <objcruntime/Runtime.h>

#include <string>

namespace {

class ATestLevelsExecutor : public objc::Object {
 public:
  objc::Object* context = nullptr;  // not retained: it outlives the executor
};

class APercentExternalProcedure : public ADMExternalProcedure {
 public:
  // With no wish for the argument items, execute can ignore its first parameter.
  bool wantsEvaluateArguments() override { return false; }
  ADMValue execute(const ADMExternalArguments*, ADMEvaluationContext&) override {
    // The literal is not owned here, so the value takes a reference of its own with retained;
    // adopted would later release a reference that was never taken.
    return ADMValue::retained(CFSTR("%"));
  }
};

// The last two lists stay empty because execute is reached as a C++ virtual and not as a runtime
// message.
OBJC_REGISTER_CLASS(
    kAPercentExternalProcedure,
    {"APercentExternalProcedure", nullptr, []() -> objc::Object* { return new APercentExternalProcedure(); }, {}, {}});

// Loads a property list from this plug-in's own bundle, found through a class the plug-in
// registers, so the path does not depend on the program that loaded it. For a bundle at
// /x/P.plugin the name levels-template.plist gives
// /x/P.plugin/Contents/Resources/levels-template.plist. The caller owns the result, which is null
// when there is no path or no readable dictionary.
CFDictionaryRef CopyResource(const char* name) {
  CFBundleRef bundle = objc::objc_bundleForClass(objc::objc_getClass("ATestLevelsExecutor"));
  TRVCFOwner<CFURLRef> url(CFBundleCopyBundleURL(bundle));
  TRVCFOwner<CFStringRef> folder(url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr);
  char path[4096];
  // A path that does not fit the buffer as UTF-8, terminator included, makes the conversion fail
  // and is treated like a missing bundle path.
  if (!folder || !CFStringGetCString(folder, path, sizeof path, kCFStringEncodingUTF8)) return nullptr;
  std::string error;
  return ADMCopyFixture((std::string(path) + "/Contents/Resources/" + name).c_str(), error);
}

// The status service "FixtureLevels": the fixture service, answering the
// operations the template engine's proxy calls by name.
class ATestLevelsStatusService : public objc::Object {
 public:
  // Gives back the reference that newService handed to the factory below; the pointer is still
  // null when no fixture was ever set.
  ~ATestLevelsStatusService() override {
    if (fixture) fixture->release();
  }
  // Wraps the single feature in a path of one component for the fixture. A feature without an
  // object gives an empty path, for which the fixture answers its whole "Service" dictionary.
  objc::Object* valueForFeature(objc::Object* feature) {
    const void* component = ADMBoxedValue::valueOf(feature).object();
    TRVCFOwner<CFArrayRef> path(CFArrayCreate(nullptr, &component, component ? 1 : 0, &kCFTypeArrayCallBacks));
    // Must start as null, because the fixture writes it only for an unknown first component. The
    // string is then owned here and released, its text dropped, so the caller sees just the empty
    // value.
    CFStringRef error = nullptr;
    ADMValue value = fixture->valueForFeaturePathComponents(path, &error);
    if (error) CFRelease(error);
    return ADMBoxedValue::autoreleasedObjectFor(value);
  }
  objc::Object* supplyLevelForIdentifier(objc::Object* identifier) {
    return fixture->supplyLevelForIdentifier(identifier);
  }
  ADMFixtureStatusService* fixture = nullptr;
};

// The template engine's proxy finds these operations by selector, so the texts must match the
// names a template uses, with one colon for the one argument.
OBJC_REGISTER_CLASS(kATestLevelsStatusService,
                    {"ATestLevelsStatusService",
                     nullptr,
                     []() -> objc::Object* { return new ATestLevelsStatusService(); },
                     {},
                     {objc::Method<&ATestLevelsStatusService::valueForFeature>("valueForFeature:"),
                      objc::Method<&ATestLevelsStatusService::supplyLevelForIdentifier>("supplyLevelForIdentifier:")}});

// Its factory: the service for any resolved printer (autoreleased).
objc::Object* StatusServiceForDMFServiceInfo(objc::Object*, objc::SEL, objc::Object* serviceInfo) {
  // Without a resolved printer the answer is nil before a resource is read.
  if (!serviceInfo) return nullptr;
  // A failed load gives null, which newService accepts: the service is still made but has no data
  // to answer from.
  TRVCFOwner<CFDictionaryRef> printer(CopyResource("levels-printer.plist"));
  auto* service = static_cast<ATestLevelsStatusService*>(objc::class_createInstance(kATestLevelsStatusService));
  // newService returns an owned reference, which moves into the raw pointer and is released by the
  // destructor.
  service->fixture = ADMFixtureStatusService::newService(printer);
  return objc::Autorelease(service);
}

// The runtime knows this class by its registered name, which differs from the C++ name; lookups by
// name have to use the registered one.
class AFixtureLevelsServiceFactory : public objc::Object {};
OBJC_REGISTER_CLASS(kADMFixtureLevelsServiceFactory,
                    {"ADMFixtureLevelsServiceFactory",
                     nullptr,
                     []() -> objc::Object* { return new AFixtureLevelsServiceFactory(); },
                     {},
                     {{"statusServiceForDMFServiceInfo:", "@@:@",
                       reinterpret_cast<objc::IMP>(&StatusServiceForDMFServiceInfo)}}});

// A null context makes the initializer answer nil, so ExecuteCommand can use the stored context
// without checking it.
objc::Object* InitWithFilterContext(objc::Object* self, objc::SEL, objc::Object* context) {
  static_cast<ATestLevelsExecutor*>(self)->context = context;
  return context ? self : nullptr;
}

// The elements of an array value joined by commas.
std::string CommaList(const ADMValue& value) {
  // Anything but an array gives the empty text.
  std::string list;
  if (!value.isArray()) return list;
  auto array = static_cast<CFArrayRef>(value.object());
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    // The %@ format gives numbers and texts alike their readable form, so the elements 80 and 55
    // become "80,55".
    TRVCFOwner<CFStringRef> text(
        CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), CFArrayGetValueAtIndex(array, i)));
    char buffer[256];
    // An element whose text does not fit the buffer is left out of the list.
    if (!text || !CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) continue;
    list += (i ? "," : "") + std::string(buffer);
  }
  return list;
}

// Gets an engine from the context's factory, evaluates the template's keys with it and formats the
// result. Each path returns a newly created string that is not autoreleased, so the reference
// passes to the caller.
void* ExecuteCommand(objc::Object* self, objc::SEL, void* command) {
  objc::Object* context = static_cast<ATestLevelsExecutor*>(self)->context;
  // The cast gives null both for a missing service and for an object of another type, so one check
  // covers the two.
  auto* factory = dynamic_cast<ICommandFilterTemplateEngineFactory*>(
      objc::Send<objc::Object*>(context, objc::sel_registerName("serviceWithName:"),
                                const_cast<void*>(static_cast<const void*>(CFSTR("TemplateEngineFactory")))));
  if (!factory)
    return const_cast<void*>(static_cast<const void*>(CFStringCreateCopy(nullptr, CFSTR("ReportLevels: no engine"))));
  TRVCFOwner<CFDictionaryRef> templ(CopyResource("levels-template.plist"));
  ICommandFilterTemplateEngine* engine = factory->templateEngineForTemplate(templ, nullptr);
  // The comparison ignores case, and every command other than this one is answered as
  // "ReportLevels".
  if (CFStringCompare(static_cast<CFStringRef>(command), CFSTR("ReportMarkers"), kCFCompareCaseInsensitive) == 0) {
    // Names and levels are paired by position, so the template must list both in the same order.
    // Without an engine both lists are empty, but the line is still answered.
    const std::string names = engine ? CommaList(engine->templateValueForKey(CFSTR("MarkerNames"))) : "";
    const std::string levels = engine ? CommaList(engine->templateValueForKey(CFSTR("MarkerLevels"))) : "";
    return const_cast<void*>(static_cast<const void*>(CFStringCreateWithFormat(
        nullptr, nullptr, CFSTR("ATTR: marker-names=%s marker-levels=%s"), names.c_str(), levels.c_str())));
  }
  const std::string levels = engine ? ADMShowValue(engine->templateValueForKey(CFSTR("ReportLevels"))) : "nil";
  return const_cast<void*>(
      static_cast<const void*>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("ReportLevels %s"), levels.c_str())));
}

// The casts to IMP drop the signatures, so the type texts must be kept in step with the functions
// by hand: "^v@:^v" is a pointer result, then self, the selector and a pointer argument.
OBJC_REGISTER_CLASS(kATestLevelsExecutor,
                    {"ATestLevelsExecutor",
                     nullptr,
                     []() -> objc::Object* { return new ATestLevelsExecutor(); },
                     {"ICommandFilterExecutor"},
                     {{"initWithFilterContext:", "@@:@", reinterpret_cast<objc::IMP>(&InitWithFilterContext)},
                      {"executeCommand:", "^v@:^v", reinterpret_cast<objc::IMP>(&ExecuteCommand)}}});

}  // namespace
