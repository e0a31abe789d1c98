// Service infos: creation, the properties and their readers, equality.
// Serialisation, the device and resolution live in their own files.
#include "serviceinfo/ADMServiceInfoImp.h"

#include <Core/DMHelpers.h>
#include <Core/DMLog.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "support/DMCFSlots.h"

#include <typeinfo>

namespace {

// Keeps a service's properties in one dictionary, filled from a URI, a spec or serialised data,
// and answers every name from there. Where a name is missing, the readers fall back on the model
// info, which may in turn ask the device, so a plain read can change the properties and the state.
// Setters merge new values in and drop what was derived from old ones. Equality with another
// service info rests on URI and service name, while a match with a device info rests on model,
// connection type and whatever identifying parameters both sides have.
OBJC_REGISTER_CLASS(kADMServiceInfoImp,
                    {"ADMServiceInfoImp", nullptr, []() -> objc::Object* { return new ADMServiceInfoImp(); }, {}, {}});

void ServiceInfoLog(CFStringRef level, CFStringRef format, CFTypeRef first = nullptr, CFTypeRef second = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(level, format, first, second);
}

// The stub port: a source that is never signalled.
CFRunLoopSourceRef NewStubPort() {
  // The zeroed context has no callbacks and no info pointer: the source does nothing but occupy a
  // run-loop mode.
  CFRunLoopSourceContext context = {};
  return CFRunLoopSourceCreate(nullptr, 0, &context);
}

CFStringRef StringOrNull(CFTypeRef value) {
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

CFStringRef NewLowercase(CFStringRef text) {
  // A null stays null, so a missing text remains distinct from an empty one. Otherwise the caller
  // owns the new string.
  if (!text) return nullptr;
  CFMutableStringRef lowered = CFStringCreateMutableCopy(nullptr, 0, text);
  CFStringLowercase(lowered, nullptr);
  return lowered;
}

CFTypeRef ParamOf(CFDictionaryRef params, CFStringRef key) {
  return params ? CFDictionaryGetValue(params, key) : nullptr;
}

// Two lists match if they share one entry: [A, B] and [B, C] meet at B, while an empty list meets
// nothing. If either value is no array, the two are compared whole. Neither may be null, which the
// caller checks.
bool AddressListsMeet(CFTypeRef a, CFTypeRef b) {
  if (CFGetTypeID(a) != CFArrayGetTypeID() || CFGetTypeID(b) != CFArrayGetTypeID()) return CFEqual(a, b);
  CFArrayRef left = static_cast<CFArrayRef>(a), right = static_cast<CFArrayRef>(b);
  for (CFIndex i = 0; i < CFArrayGetCount(left); ++i) {
    if (CFArrayContainsValue(right, CFRangeMake(0, CFArrayGetCount(right)), CFArrayGetValueAtIndex(left, i))) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {
const CFStringRef kPrinterDeviceClass = CFSTR("com.qv.printer");
const CFStringRef kScannerDeviceClass = CFSTR("com.qv.scanner");
const CFStringRef kFaxDeviceClass = CFSTR("com.qv.fax");
const CFStringRef kStorageDeviceClass = CFSTR("com.qv.storage");
}

ADMServiceInfoImp::ADMServiceInfoImp()
    : _stubPort(NewStubPort()),
      _container(
          CFDictionaryCreateMutable(nullptr, 8, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)) {}

ADMServiceInfoImp::~ADMServiceInfoImp() {
  // The resolver goes first: stop() clears its delegate pointer to this object before any member
  // is torn down. The stub port is invalidated last, once Unschedule() has taken it out of its
  // modes.
  stop();
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    _delegate = nullptr;
    Unschedule();
    _runLoopModes.reset();
    _modelInfo.reset();
    _modelVendorName.reset();
    _ioProvider.reset();
  }
  CFRunLoopSourceInvalidate(_stubPort);
}

ADMServiceInfo* ADMServiceInfo::newServiceInfoWithURI(CFStringRef uri, CFStringRef deviceClass,
                                                      ADMIOProvider* provider) {
  ObjectOwner<ADMServiceInfoImp> info(new ADMServiceInfoImp());
  // On failure the owner releases the half-filled object and the caller gets null; on success
  // take() passes the reference to the caller. The other two factories work the same way.
  return info->initWithURI(uri, deviceClass, provider) ? info.take() : nullptr;
}

ADMServiceInfo* ADMServiceInfo::newServiceInfoWithSpec(CFDictionaryRef spec) {
  ObjectOwner<ADMServiceInfoImp> info(new ADMServiceInfoImp());
  return info->initWithSpec(spec) ? info.take() : nullptr;
}

ADMServiceInfo* ADMServiceInfo::newServiceInfoWithData(CFDataRef data) {
  ObjectOwner<ADMServiceInfoImp> info(new ADMServiceInfoImp());
  return info->initWithData(data) ? info.take() : nullptr;
}

ADMServiceInfo* ADMServiceInfoImp::copy() {
  // The copy goes through the serialised form, so it starts unscheduled and without a provider,
  // and the limits of initWithData() apply: beyond 65536 bytes the result is null. If nothing can
  // be serialised, the copy is an empty service info.
  TRVCFOwner<CFDataRef> data(dataRepresentation());
  return data ? newServiceInfoWithData(data) : new ADMServiceInfoImp();
}

bool ADMServiceInfoImp::initWithURI(CFStringRef uri, CFStringRef deviceClass, ADMIOProvider* provider) {
  if (!uri || !deviceClass) {
    ServiceInfoLog(CFSTR("debug"),
                   CFSTR("ServiceInfo: cannot create a service info with unknown URI or device class (URI '%@', "
                         "device class '%@')"),
                   uri, deviceClass);
    return false;
  }
  _ioProvider = ObjectOwner<ADMIOProvider>::Retained(provider);
  CFDictionarySetValue(_container, kURIProp, uri);
  CFDictionarySetValue(_container, kDeviceClassProp, deviceClass);
  ObjectOwner<ADMServiceURIParser> parser(new ADMServiceURIParser(uri));
  const bool parsed = parser->parse();
  TRVCFOwner<CFDictionaryRef> components(parsed ? parser->copyComponents() : nullptr);
  parser.reset();
  // The components are written over the entries set above, so a key the parser delivers wins.
  if (components) {
    CFDictionaryApplyFunction(
        components,
        [](const void* key, const void* value, void* container) {
          CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(container), key, value);
        },
        _container);
  }
  // A URI that does not parse is still accepted with a provider, because locateDeviceWithHandler()
  // then gets the device class from the provider and needs no connection type. Such a service info
  // starts with just its URI and device class.
  if (!parsed && !provider) {
    ServiceInfoLog(CFSTR("warnings"), CFSTR("ServiceInfo: service info cannot be created with invalid URI '%@'."), uri);
    return false;
  }
  return true;
}

bool ADMServiceInfoImp::initWithSpec(CFDictionaryRef spec) {
  if (!spec) return false;
  // Values are copied without a type check; the readers return null for a value of the wrong type.
  CFDictionaryApplyFunction(
      spec,
      [](const void* key, const void* value, void* container) {
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(container), key, value);
      },
      _container);
  // This has to follow the copying, since serviceName() reads the container. A device class given
  // in the spec is left alone.
  if (!CFDictionaryContainsKey(_container, kDeviceClassProp)) {
    CFDictionarySetValue(_container, kDeviceClassProp, deviceClassForServiceName(serviceName()));
  }
  return true;
}

CFStringRef ADMServiceInfo::deviceClassForServiceName(CFStringRef serviceName) {
  // The comparison is exact and case-sensitive: "Scan" gives the scanner class, while "scan", any
  // other name or a null gives the printer class.
  if (serviceName && (CFEqual(serviceName, CFSTR("Scan")) || CFEqual(serviceName, CFSTR("QV-Kestrune")))) {
    return kScannerDeviceClass;
  }
  return kPrinterDeviceClass;
}

CFStringRef ADMServiceInfoImp::Entry(CFStringRef key) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // The string is borrowed from the container, and a later setter for the same key can release it.
  // Code that needs it longer has to retain it under the lock, as modelInfo() does.
  return StringOrNull(CFDictionaryGetValue(_container, key));
}

CFStringRef ADMServiceInfoImp::uri() {
  if (CFStringRef stored = Entry(kURIProp)) return stored;
  // Generated without the lock: the generator's readers may ask the device
  // for the model, and the device lock comes before this one.
  TRVCFOwner<CFStringRef> made(
      ObjectOwner<ADMServiceURIGenerator>(new ADMServiceURIGenerator())->generateURIForServiceInfo(this));
  if (!made) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Another thread may have stored a URI during the generation; the first one stays. The answer is
  // read back from the container because made releases its own reference on return.
  if (!Entry(kURIProp)) CFDictionarySetValue(_container, kURIProp, made.get());
  return Entry(kURIProp);
}

CFStringRef ADMServiceInfoImp::serviceName() { return Entry(kServiceNameProp); }
CFStringRef ADMServiceInfoImp::deviceClass() { return Entry(kDeviceClassProp); }
CFStringRef ADMServiceInfoImp::connectionType() { return Entry(kConnectionTypeProp); }

CFDictionaryRef ADMServiceInfoImp::connectionParams() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  CFTypeRef params = CFDictionaryGetValue(_container, kParamsProp);
  return params && CFGetTypeID(params) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(params) : nullptr;
}

CFStringRef ADMServiceInfoImp::vendorName() {
  if (CFStringRef stored = Entry(kVendorNameProp)) return stored;
  ADMModelInfoImp* info = modelInfo();
  if (!info) return nullptr;
  // The model info answers a new string: kept beside the model info it
  // came from, so that it is handed out like every other name.
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // The model info may have been replaced since modelInfo() returned. Caching the old one's vendor
  // beside the new one would mix two models, so the answer is null in that case.
  if (_modelInfo != info) return nullptr;
  if (!_modelVendorName) _modelVendorName.reset(info->copyVendorName());
  return _modelVendorName;
}

CFStringRef ADMServiceInfoImp::modelName() {
  if (CFStringRef stored = Entry(kModelNameProp)) return stored;
  // This may take the device lock, so a caller must not hold the property lock alone when it asks
  // for a model name that is not stored.
  ADMModelInfoImp* info = modelInfo();
  return info ? info->modelName() : nullptr;
}

CFStringRef ADMServiceInfoImp::deviceName() {
  if (CFStringRef stored = Entry(kDeviceNameProp)) return stored;
  return modelName();
}

unsigned ADMServiceInfoImp::serviceState() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _state;
}

bool ADMServiceInfoImp::isEqualToServiceInfo(ADMServiceInfo* other) {
  if (other == this) return true;
  if (!other) return false;
  // Only the URIs are lowered; the service names are compared as they stand. Asking for a URI may
  // generate and store it on either side.
  TRVCFOwner<CFStringRef> mine(NewLowercase(uri())), theirs(NewLowercase(other->uri()));
  return dmcore::SameValueOrBothMissing(mine, theirs) &&
         dmcore::SameValueOrBothMissing(serviceName(), other->serviceName());
}

bool ADMServiceInfoImp::isEqual(objc::Object* other) {
  auto* info = dynamic_cast<ADMServiceInfoImp*>(other);
  // The exact class has to match, so that the answer is the same whichever of the two objects is
  // asked. A null fails the cast and is unequal.
  return info && typeid(*info) == typeid(*this) && isEqualToServiceInfo(info);
}

uint32_t ADMServiceInfoImp::hash() {
  // The lower-cased URI and the service name, as equality compares them,
  // with a separator no URI holds so that the two cannot run together.
  TRVCFOwner<CFStringRef> lowered(NewLowercase(uri()));
  CFStringRef name = serviceName();
  // A missing part counts as empty: no URI and the name "Scan" hash as a line break followed by
  // "Scan". Once a URI is stored, the setters for names and parameters no longer change the hash,
  // as they touch neither part.
  TRVCFOwner<CFStringRef> text(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@\n%@"),
                                                        lowered ? lowered.get() : CFSTR(""), name ? name : CFSTR("")));
  return DMStringExtension::MD5Hash(text.get());
}

bool ADMServiceInfoImp::isEqualToDeviceInfo(ADMDeviceInfo* other) {
  if (other == this) return true;
  if (!other) return false;
  CFStringRef model = modelName(), otherModel = other->modelName();
  CFStringRef type = connectionType(), otherType = other->connectionType();
  // Model and connection type are required on both sides; one missing value already means no
  // match.
  if (!model || !otherModel || !CFEqual(model, otherModel)) return false;
  if (!type || !otherType || !CFEqual(type, otherType)) return false;
  CFDictionaryRef mine = connectionParams(), theirs = other->connectionParams();
  CFTypeRef serial = ParamOf(mine, kSerialNumberParam), otherSerial = ParamOf(theirs, kSerialNumberParam);
  // From here on a parameter counts only if both sides have it. With equal model and type, a
  // serial number on one side only and no addresses or MAC, the answer is true.
  if (serial && otherSerial && !CFEqual(serial, otherSerial)) return false;
  CFTypeRef addresses = ParamOf(mine, kAllIPAddressesParam), otherAddresses = ParamOf(theirs, kAllIPAddressesParam);
  if (addresses && otherAddresses && !AddressListsMeet(addresses, otherAddresses)) return false;
  CFTypeRef mac = ParamOf(mine, kMACAddressParam), otherMac = ParamOf(theirs, kMACAddressParam);
  // The MAC address is looked at last, so it cannot rescue a pair whose serial numbers or
  // addresses disagree.
  if (mac && otherMac) return CFEqual(mac, otherMac);
  return true;
}

void ADMServiceInfoImp::SetName(CFStringRef key, CFStringRef value) {
  // A null is ignored, so a name can be replaced but not removed this way.
  if (!value) return;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Compares pointers, not text: handing back the stored string is a no-op, while an equal string
  // in another object is written.
  if (CFDictionaryGetValue(_container, key) == value) return;
  CFDictionarySetValue(_container, key, value);
}

void ADMServiceInfoImp::setModelName(CFStringRef name) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (CFDictionaryGetValue(_container, kModelNameProp) == name) return;
  SetName(kModelNameProp, name);
  // The model info was made from the old name, so it is dropped and modelInfo() makes a new one on
  // demand. A null name with one stored also gets here: the name stays, the model info goes.
  setModelInfo(nullptr);
}

void ADMServiceInfoImp::setVendorName(CFStringRef name) { SetName(kVendorNameProp, name); }
void ADMServiceInfoImp::setDeviceName(CFStringRef name) { SetName(kDeviceNameProp, name); }

void ADMServiceInfoImp::setConnectionParams(CFDictionaryRef params) {
  if (!params || CFGetTypeID(params) != CFDictionaryGetTypeID()) return;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  CFDictionaryRef stored = connectionParams();
  if (!stored) {
    CFDictionarySetValue(_container, kParamsProp, params);
    return;
  }
  // Merges into a copy, because the stored dictionary may be immutable and may already have been
  // handed out by connectionParams(). New values win and other keys stay: {A: 1, B: 2} merged with
  // {B: 3} gives {A: 1, B: 3}.
  TRVCFOwner<CFMutableDictionaryRef> merged(CFDictionaryCreateMutableCopy(nullptr, 0, stored));
  CFDictionaryApplyFunction(
      params,
      [](const void* key, const void* value, void* target) {
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(target), key, value);
      },
      merged.get());
  CFDictionarySetValue(_container, kParamsProp, merged.get());
}

void ADMServiceInfoImp::setServiceState(unsigned state) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Only the low three bits are kept: 5 stays 5, 9 becomes 1 and 8 becomes 0.
  _state = state & 7u;
}

void ADMServiceInfoImp::setModelInfo(ADMModelInfoImp* info) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _modelInfo = ObjectOwner<ADMModelInfoImp>::Retained(info);
  // The cached vendor name belongs to the previous model info and must not outlive it.
  _modelVendorName.reset();
}

void ADMServiceInfoImp::ApplyResolvedSpec(CFDictionaryRef spec) {
  CFStringRef vendor = spec ? StringOrNull(CFDictionaryGetValue(spec, kVendorNameProp)) : nullptr;
  TRVCFOwner<CFStringRef> lowered(NewLowercase(vendor));
  // The caller must hold the property lock, as _state is written directly. A null spec, a vendor
  // that is no string or any other vendor leaves the properties untouched and changes just the
  // state.
  if (!lowered || !CFEqual(lowered, CFSTR("varnholt"))) {
    _state = kDMServiceStateRejected;
    return;
  }
  _state = kDMServiceStateAccepted;
  // Entries missing from the spec arrive as null, which the setters ignore, so names stored
  // earlier survive. The vendor is stored in its original case.
  setModelName(StringOrNull(CFDictionaryGetValue(spec, kModelNameProp)));
  setVendorName(vendor);
  CFTypeRef params = CFDictionaryGetValue(spec, kParamsProp);
  if (params && CFGetTypeID(params) == CFDictionaryGetTypeID())
    setConnectionParams(static_cast<CFDictionaryRef>(params));
  setDeviceName(StringOrNull(CFDictionaryGetValue(spec, kDeviceNameProp)));
}

void ADMServiceInfoImp::setResolvedSpec(CFDictionaryRef spec) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  ApplyResolvedSpec(spec);
}
