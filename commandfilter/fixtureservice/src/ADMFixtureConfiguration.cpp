/*
 * Turns a fixture dictionary into the surroundings a template evaluation asks for: constants,
 * macroses, input parameters and services by name. The constructor ties these into one
 * configuration that points into the retained fixture and back at the object itself as service
 * creator. Services are made on first request and kept in a map, so requests share one instance
 * until reinitializeServices empties it. The registered procedures let an expression show how
 * often it was called and what it was given, and the loading functions supply the dictionaries.
 */
#include <commandfilter/ADMFixtureConfiguration.h>

#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMExternalProcedure.h>
#include <commandfilter/ADMFixtureStatusService.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace {

// Returns a borrowed pointer that lives as long as the fixture. An entry of another type counts as
// absent, so callers need only a null check.
CFDictionaryRef DictionaryEntry(CFDictionaryRef fixture, CFStringRef key) {
  CFTypeRef value = fixture ? CFDictionaryGetValue(fixture, key) : nullptr;
  return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

ADMValue Text(const std::string& text) {
  return ADMValue::adopted(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// Shared by the whole process: neither a new configuration nor reinitializeServices sets it back.
std::atomic<int> gCountCalls{0};

class ACountExternalProcedure : public ADMExternalProcedure {
 public:
  bool wantsEvaluateArguments() override { return false; }
  ADMValue execute(const ADMExternalArguments*, ADMEvaluationContext&) override {
    // The increment comes first, so the first call answers 1.
    int32_t calls = ++gCountCalls;
    return ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt32Type, &calls));
  }
};

// "Echo" for a call with the name alone, else "Echo(value, ...)".
class AEchoExternalProcedure : public ADMExternalProcedure {
 public:
  bool wantsEvaluateArguments() override { return false; }
  ADMValue execute(const ADMExternalArguments* arguments, ADMEvaluationContext&) override {
    // A null pointer means a call with the name alone and gives "Echo"; arguments that are present
    // but empty give "Echo()".
    if (arguments == nullptr) return Text("Echo");
    std::string text = "Echo(";
    // The values "a" and "b" give Echo("a", "b"); a null marker is written without asking
    // ADMShowValue.
    for (size_t i = 0; i < arguments->values.size(); ++i)
      text += (i ? ", " : "") +
              (arguments->values[i].isNullMarker() ? std::string("null") : ADMShowValue(arguments->values[i]));
    return Text(text + ")");
  }
};

// "EchoItems(item, ...)" with the items' descriptions.
class AEchoItemsExternalProcedure : public ADMExternalProcedure {
 public:
  // Asks for the items themselves, which is why execute reads items and not values.
  bool wantsEvaluateArguments() override { return true; }
  ADMValue execute(const ADMExternalArguments* arguments, ADMEvaluationContext&) override {
    std::string text = "EchoItems(";
    for (size_t i = 0; arguments && i < arguments->items.size(); ++i)
      text += (i ? ", " : "") + (arguments->items[i] ? arguments->items[i]->description() : std::string("null"));
    return Text(text + ")");
  }
};

// A class of that name that is no external procedure.
class ANotAnExternalProcedure : public objc::Object {};

OBJC_REGISTER_CLASS(
    kCount,
    {"ACountExternalProcedure", nullptr, []() -> objc::Object* { return new ACountExternalProcedure(); }, {}, {}});
OBJC_REGISTER_CLASS(
    kEcho, {"AEchoExternalProcedure", nullptr, []() -> objc::Object* { return new AEchoExternalProcedure(); }, {}, {}});
OBJC_REGISTER_CLASS(kEchoItems, {"AEchoItemsExternalProcedure",
                                 nullptr,
                                 []() -> objc::Object* { return new AEchoItemsExternalProcedure(); },
                                 {},
                                 {}});
// A lookup of this name finds a class, but its instances do not derive from ADMExternalProcedure.
OBJC_REGISTER_CLASS(
    kNot, {"ANotExternalProcedure", nullptr, []() -> objc::Object* { return new ANotAnExternalProcedure(); }, {}, {}});

}  // namespace

// The fixture is retained because the macroses and input parameters below are borrowed from inside
// it.
ADMFixtureConfiguration::ADMFixtureConfiguration(CFDictionaryRef fixture)
    : fixture_(fixture ? static_cast<CFDictionaryRef>(CFRetain(fixture)) : nullptr),
      constants_(std::make_unique<ADMGlobalConstantsProcessor>(DictionaryEntry(fixture, CFSTR("TemplateConstants")))) {
  configuration_.templateConstants = constants_.get();
  configuration_.templateMacroses = DictionaryEntry(fixture, CFSTR("TemplateMacroses"));
  configuration_.inputParameters = DictionaryEntry(fixture, CFSTR("InputParameters"));
  // The configuration holds the object's own address, so it must not be used after the object is
  // gone.
  configuration_.serviceCreator = this;
}

ADMFixtureConfiguration::~ADMFixtureConfiguration() = default;

ADMValue ADMFixtureConfiguration::proxyForServiceName(CFStringRef serviceName) {
  char name[256];
  // A name too long for the buffer is answered with the empty value.
  if (!CFStringGetCString(serviceName, name, sizeof name, kCFStringEncodingUTF8)) return {};
  auto made = services_.find(name);
  if (made != services_.end()) return made->second;
  CFDictionaryRef services = DictionaryEntry(fixture_, CFSTR("Services"));
  CFDictionaryRef named = DictionaryEntry(services, serviceName);
  // Unknown names are not remembered, so each request for one looks in the fixture again.
  if (named == nullptr) return {};
  // newService reads its data under the key "Service", so the named entry is wrapped to fit:
  // {Model = X} becomes {Service = {Model = X}}.
  const void* key = CFSTR("Service");
  const void* value = named;
  TRVCFOwner<CFDictionaryRef> wrapped(
      CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // The owner drops the creation reference on return; the value stored in the map keeps the
  // service alive.
  ObjectOwner<ADMFixtureStatusService> service(ADMFixtureStatusService::newService(wrapped));
  ADMValue result = ADMValue::retainedInstance(service.get());
  services_[name] = result;
  return result;
}

void ADMFixtureConfiguration::reinitializeServices() {
  ++reinitializations;
  // The next request for a name makes a new service, whose call counts start from nothing.
  services_.clear();
}

ADMFixtureStatusService* ADMFixtureConfiguration::service(const char* name) const {
  auto made = services_.find(name);
  // The cast holds because proxyForServiceName alone fills the map, with this class only. The
  // pointer is borrowed from the map, so reinitializeServices can end its life.
  return made == services_.end() ? nullptr : static_cast<ADMFixtureStatusService*>(made->second.instance());
}

bool ADMFixtureConfiguration::servicesAvailable() {
  CFTypeRef available = fixture_ ? CFDictionaryGetValue(fixture_, CFSTR("ServicesAvailable")) : nullptr;
  // Compares with the one false object, so a missing entry or one of another type counts as
  // available.
  return available != kCFBooleanFalse;
}

CFDictionaryRef ADMCopyFixture(const char* path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::string("cannot read ") + path;
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CFDictionaryRef fixture = ADMCopyFixtureFromText(bytes);
  if (fixture == nullptr) error = std::string(path) + " is no property-list dictionary";
  return fixture;
}

CFDictionaryRef ADMCopyFixtureFromText(const std::string& text) {
  // The length comes from the text's size, so zero bytes in a binary property list are kept.
  TRVCFOwner<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
  TRVCFOwner<CFPropertyListRef> list(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
  // The null check must come first, as CFGetTypeID needs an object.
  if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) return nullptr;
  // The owner releases its reference on return, so this extra one is what the caller receives.
  return static_cast<CFDictionaryRef>(CFRetain(list.get()));
}
