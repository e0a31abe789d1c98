// The umbrella framework's factory hub: service infos for device URIs and
// the factories of every functional area, the latter registered by
// interface identifier when the hub first builds its interface map.
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMCOREFACTORY_H
#define TRV_DEVICEMODEL_UMBRELLA_DMCOREFACTORY_H

#include <Core/DMExport.h>
#include <Core/DMFunctionalFactory.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

class ADMDataChannelFactory;
class ADMIOProvider;
class ADMScanFactory;
class ADMServiceInfo;

extern "C" {
DM_EXPORT extern const CFStringRef kStatusInterfaceID;     // "STATUS"
DM_EXPORT extern const CFStringRef kConfigureInterfaceID;  // "CONFIGURE"
DM_EXPORT extern const CFStringRef kPrintInterfaceID;      // "PRINT"
DM_EXPORT extern const CFStringRef kScanInterfaceID;       // "SCAN"
DM_EXPORT extern const CFStringRef kFaxInterfaceID;        // "FAX"
}

// Every "new" operation gives a new object the caller releases, or NULL.
class DM_EXPORT ADMCoreFactory : public objc::Object {
 public:
  // The hub's registration target, the notification's object.
  static ADMCoreFactory* hub();
  // Identifier to functional factory class (not retained). The first call
  // makes it and posts kDMRegisterFunctionalFactoriesNotification.
  static CFDictionaryRef interfacesMap();
  // Files the class under its identifier; the class registered last wins.
  // Only classes whose objects are functional factories (IDMFunctionalFactory) count.
  static void addFunctionalFactoryClass(objc::Class cls);
  // For a factory's library as it loads: files the class of that name when
  // the hub posts kDMRegisterFunctionalFactoriesNotification, once. The
  // name lives as long as the process (a literal). Answers true.
  static bool addFunctionalFactoryClassWhenAsked(const char* className);
  // A new object of the class filed under the identifier.
  static objc::Object* newFactoryNamed(CFStringRef interfaceID);
  static ADMFunctionalFactory* newStatusFactory() { return newPlainFactoryNamed(kStatusInterfaceID); }
  static ADMFunctionalFactory* newConfigureFactory() { return newPlainFactoryNamed(kConfigureInterfaceID); }
  // The scan discovery factory, its device types set.
  static ADMScanFactory* newScanFactory();

  static ADMServiceInfo* newServiceInfoWithURI(CFStringRef uri);  // a printer
  static ADMServiceInfo* newServiceInfoWithURI(CFStringRef uri, CFStringRef deviceClass);
  static ADMServiceInfo* newServiceInfoWithURI(CFStringRef uri, ADMIOProvider* provider);
  static ADMServiceInfo* newServiceInfoWithData(CFDataRef data);
  static ADMServiceInfo* newServiceInfoWithMarvishURI(CFStringRef uri) { return newServiceInfoWithURI(uri); }
  static ADMServiceInfo* newServiceInfoWithMarvishURI(CFStringRef uri, CFStringRef deviceClass) {
    return newServiceInfoWithURI(uri, deviceClass);
  }
  static ADMDataChannelFactory* newDataChannelFactory();
  // Factories of frameworks outside the system: NULL unless a loaded
  // library defines the class.
  static objc::Object* newDeviceIDServiceFactory();
  static objc::Object* newPMLServiceFactory();
  static objc::Object* newNRXserviceFactory();
  static objc::Object* newXMLServiceFactory();
  static objc::Object* newDataStoreFactory();

 private:
  static ADMFunctionalFactory* newPlainFactoryNamed(CFStringRef interfaceID);
};

#endif
