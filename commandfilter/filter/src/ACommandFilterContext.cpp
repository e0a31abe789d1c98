/*
 * Gives command executors one shared object through which they obtain services and report
 * messages, and ends the job's output. newContext ties the context to a provider of the printer's
 * service info; serviceWithName hands that provider to the services it creates, and
 * sendDummyCommand uses it to learn the device ID. Services are made on first request and kept in
 * a map the context owns. Messages go to stderr and printer data to stdout. sendDummyCommand
 * closes stdout, so it has to come last.
 */
#include <commandfilter/ACommandFilterContext.h>

#include <commandfilter/ADMDeviceIDServices.h>

#include "ACommandFilterText.h"

#include <TRVDeviceModel/DMCoreFactory.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

objc::Object* ServiceWithNameByName(objc::Object* self, objc::SEL, void* name) {
  return static_cast<ACommandFilterContext*>(self)->serviceWithName(static_cast<CFStringRef>(name));
}

// The message travels as the argument of "%@", not as the format, so a percent sign in it is
// printed as it stands.
void ReportMessageByName(objc::Object* self, objc::SEL, void* message) {
  static_cast<ACommandFilterContext*>(self)->reportMessageWithFormat(CFSTR("%@"), message);
}

OBJC_REGISTER_CLASS(kACommandFilterContext,
                    {"ACommandFilterContext",
                     nullptr,
                     []() -> objc::Object* { return new ACommandFilterContext(); },
                     {"ICommandFilterContext"},
                     {{"serviceWithName:", "@@:^v", reinterpret_cast<objc::IMP>(&ServiceWithNameByName)},
                      {"reportMessage:", "v@:^v", reinterpret_cast<objc::IMP>(&ReportMessageByName)}}});

void WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // write may take fewer bytes than offered, so the loop moves on by what was taken. An
  // interrupted call is repeated; another failure drops the rest without telling the caller.
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

ACommandFilterContext* ACommandFilterContext::newContext(CFStringRef printerURI) {
  auto* context = static_cast<ACommandFilterContext*>(objc::class_createInstance(kACommandFilterContext));
  context->serviceInfoProvider_.reset(ACommandFilterServiceInfoProvider::newWithPrinterURI(printerURI));
  return context;
}

ACommandFilterContext::~ACommandFilterContext() = default;

// The name becomes part of a class name: "Foo" looks up "ACommandFilterFooService". The context
// owns the result, so callers get a borrowed pointer.
objc::Object* ACommandFilterContext::serviceWithName(CFStringRef name) {
  if (!name) return nullptr;
  const std::string key = ACommandFilterUTF8(name);
  auto known = services_.find(key);
  if (known != services_.end()) return known->second.get();
  objc::Object* service = nullptr;
  const std::string className = "ACommandFilter" + key + "Service";
  // A zero character inside the name would cut the C string short and could match a different
  // class, so such a name finds none.
  objc::Class cls = className.find('\0') == std::string::npos ? objc::objc_getClass(className.c_str()) : nullptr;
  objc::SEL init = objc::sel_registerName("initWithServiceInfoProvider:");
  if (cls && objc::class_respondsToSelector(cls, init)) {
    if (ObjectOwner<objc::Object> made{objc::class_createInstance(cls)}) {
      try {
        service = objc::Send<objc::Object*>(made, init, static_cast<objc::Object*>(serviceInfoProvider_.get()));
      } catch (const objc::NSException&) {
        service = nullptr;
      }
      // An initialiser that answers the instance itself hands its reference on.
      if (service == made) made.take();
    }
  }
  // A null result is stored as well: a name that failed once is answered from the map and not
  // tried again.
  services_[key].reset(service);
  return service;
}

void ACommandFilterContext::reportMessageWithFormat(CFStringRef format, ...) {
  if (!format) return;
  va_list values;
  va_start(values, format);
  TRVCFOwner<CFStringRef> text(CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, values));
  va_end(values);
  std::string line = ACommandFilterUTF8(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Writes the closing packet when the device ID lists the exact token "NVL". Whatever the lookup
// gives, stdout is closed at the end.
void ACommandFilterContext::sendDummyCommand() {
  if (objc::objc_getClass("ADMCoreFactory")) {
    objc::AutoreleasePool pool;
    ObjectOwner<objc::Object> factory(ADMCoreFactory::newDeviceIDServiceFactory());
    ADMServiceInfo* serviceInfo = serviceInfoProvider_ ? serviceInfoProvider_->serviceInfo() : nullptr;
    TRVCFOwner<CFStringRef> deviceID;
    try {
      objc::Object* access =
          factory ? objc::Send<objc::Object*>(factory.get(),
                                              objc::sel_registerName("deviceIDAccessProviderForServiceInfo:"),
                                              static_cast<objc::Object*>(serviceInfo))
                  : nullptr;
      auto text =
          access ? static_cast<CFStringRef>(objc::Send<void*>(access, objc::sel_registerName("deviceID"))) : nullptr;
      // The string belongs to the access provider, so it is retained here to stay valid
      // independently of that provider and the factory.
      if (text) deviceID = TRVCFOwner<CFStringRef>(static_cast<CFStringRef>(CFRetain(text)));
    } catch (const objc::NSException&) {
      // A factory without the operations gives no device ID.
    }
    factory.reset();
    if (deviceID) {
      ADMDeviceIDInterpreter interpreter(deviceID);
      const auto& languages = interpreter.languages();
      if (std::find(languages.begin(), languages.end(), "NVL") != languages.end())
        WriteAll(STDOUT_FILENO, kCommandFilterClosingPacket, sizeof kCommandFilterClosingPacket);
    }
  }
  ::close(STDOUT_FILENO);
}
