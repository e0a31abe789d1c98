// A test executor plug-in: "ReportLevels" answers the printer's supply
// levels as the template engine computes them from a fixture status
// service, each followed by what its external procedure "Percent" gives.
#include <commandfilter/ACommandFilterTemplateEngine.h>
#include <commandfilter/ADMExternalProcedure.h>
#include <commandfilter/ADMFixtureConfiguration.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <CFOwner.h>

#include <memory>
#include <string>

namespace {

class ATestLevelsExecutor : public objc::Object {};

class APercentExternalProcedure : public ADMExternalProcedure {
 public:
  bool wantsEvaluateArguments() override { return false; }
  ADMValue execute(const ADMExternalArguments*, ADMEvaluationContext&) override {
    return ADMValue::retained(CFSTR("%"));
  }
};

OBJC_REGISTER_CLASS(kAPercentExternalProcedure,
                    {"APercentExternalProcedure", nullptr,
                     []() -> objc::Object* { return new APercentExternalProcedure(); }, {}, {}});

objc::Object* InitWithFilterContext(objc::Object* self, objc::SEL, objc::Object* context) {
  return context ? self : nullptr;
}

CFDictionaryRef CopyResource(CFBundleRef bundle, const char* name) {
  __CFOwner<CFURLRef> url(CFBundleCopyBundleURL(bundle));
  __CFOwner<CFStringRef> folder(url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr);
  char path[4096];
  if (!folder || !CFStringGetCString(folder, path, sizeof path, kCFStringEncodingUTF8)) return nullptr;
  std::string error;
  return ADMCopyFixture((std::string(path) + "/Contents/Resources/" + name).c_str(), error);
}

void* ExecuteCommand(objc::Object* self, objc::SEL, void*) {
  CFBundleRef bundle = objc::objc_bundleForClass(self->getClass());
  __CFOwner<CFDictionaryRef> printer(CopyResource(bundle, "levels-printer.plist"));
  __CFOwner<CFDictionaryRef> templ(CopyResource(bundle, "levels-template.plist"));
  ACommandFilterTemplateEngine engine(std::make_unique<ADMFixtureConfiguration>(printer), templ, nullptr);
  const std::string levels = ADMShowValue(engine.templateValueForKey(CFSTR("ReportLevels")));
  return const_cast<void*>(static_cast<const void*>(
      CFStringCreateWithFormat(nullptr, nullptr, CFSTR("ReportLevels %s"), levels.c_str())));
}

OBJC_REGISTER_CLASS(kATestLevelsExecutor,
                    {"ATestLevelsExecutor", nullptr, []() -> objc::Object* { return new ATestLevelsExecutor(); },
                     {"ICommandFilterExecutor"},
                     {{"initWithFilterContext:", "@@:@", reinterpret_cast<objc::IMP>(&InitWithFilterContext)},
                      {"executeCommand:", "^v@:^v", reinterpret_cast<objc::IMP>(&ExecuteCommand)}}});

}  // namespace
