// The least device-ID services the filter's closing step needs: a factory
// (the class "ADMDeviceIDServiceFactory" the factory hub makes) whose
// access provider reads a service info's device ID from its device, and an
// interpreter of the command languages a device ID lists. The factory and
// the provider answer their operations by name as well:
//   deviceIDAccessProviderForServiceInfo: "@@:@" (an autoreleased provider)
//   deviceID "^v@:" (a CFStringRef the provider keeps, or null)
#ifndef TRV_COMMANDFILTER_ADMDEVICEIDSERVICES_H
#define TRV_COMMANDFILTER_ADMDEVICEIDSERVICES_H

#include <Core/DMServiceInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <string>
#include <vector>

class ADMDeviceIDAccessProvider : public objc::Object {
 public:
  ADMDeviceIDAccessProvider() = default;
  ~ADMDeviceIDAccessProvider() override;
  // `serviceInfo` may be null: then there is no device ID.
  void setServiceInfo(ADMServiceInfo* serviceInfo);
  // The device ID read from the service's device once, or null.
  CFStringRef deviceID();

 private:
  ObjectOwner<ADMServiceInfo> serviceInfo_;
  TRVCFOwner<CFStringRef> deviceID_;
  bool asked_ = false;
};

class ADMDeviceIDServiceFactory : public objc::Object {
 public:
  // The class the factory hub finds by name.
  static objc::Class runtimeClass();
  // An autoreleased provider for the service info.
  ADMDeviceIDAccessProvider* deviceIDAccessProviderForServiceInfo(objc::Object* serviceInfo);
};

class ADMDeviceIDInterpreter {
 public:
  explicit ADMDeviceIDInterpreter(CFStringRef deviceID);
  // The command-set tokens ("CMD:", else "COMMAND SET:"), trimmed, in order.
  const std::vector<std::string>& languages() const { return languages_; }

 private:
  std::vector<std::string> languages_;
};

#endif
