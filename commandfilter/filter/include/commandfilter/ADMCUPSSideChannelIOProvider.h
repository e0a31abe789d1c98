// The IO provider the command filter hands the device model for queues
// whose device URI is "riousbprint:" or "usb:" (CUPS's USB backend, which
// answers the same side-channel requests), or a Bonjour URI ("dnssd:",
// "mdns:") of a "_riousbprint" service: their device is
// ADMCUPSSideChannelDevice.
#ifndef TRV_COMMANDFILTER_ADMCUPSSIDECHANNELIOPROVIDER_H
#define TRV_COMMANDFILTER_ADMCUPSSIDECHANNELIOPROVIDER_H

#include <Core/DMServiceInfo.h>

#include <CoreFoundation/CoreFoundation.h>

class ADMCUPSSideChannelIOProvider : public ADMIOProvider {
 public:
  // "mdns", "dnssd", "riousbprint", "usb" (a new array).
  static CFArrayRef copySupportedSchemes();
  // Schemes compare exactly, letter case included.
  static bool supportsURI(CFStringRef uri);
  // The side-channel device's class for "IDMDevice"; null otherwise.
  objc::Class implementorClassForProtocolWithName(CFStringRef protocol) override;
};

// A new IO provider for the URI (the caller releases it), or null when the
// URI is left to the device model's own devices.
ADMIOProvider* ADMNewIOProviderForDeviceURI(CFStringRef uri);

#endif
