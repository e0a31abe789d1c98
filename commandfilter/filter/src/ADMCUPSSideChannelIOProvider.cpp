/*
 * Decides from a printer's URI whether the CUPS side channel can reach it, and names the device
 * class that does so. ADMNewIOProviderForDeviceURI asks supportsURI before it makes a provider;
 * the caller owns the result and gets null for a refused URI.
 */
#include <commandfilter/ADMCUPSSideChannelIOProvider.h>

#include <commandfilter/ADMCUPSSideChannelDevice.h>

#include <CoreFoundation/TRVCFOwner.h>

namespace {

// The URI's scheme: the text before its first ":", or null.
CFStringRef CopyScheme(CFStringRef uri) {
  CFRange colon = CFStringFind(uri, CFSTR(":"), 0);
  // Text with no colon, such as "riousbprint" alone, has no scheme, and supportsURI then refuses
  // it.
  if (colon.location == kCFNotFound) return nullptr;
  return CFStringCreateWithSubstring(nullptr, uri, CFRangeMake(0, colon.location));
}

}  // namespace

CFArrayRef ADMCUPSSideChannelIOProvider::copySupportedSchemes() {
  const void* schemes[] = {CFSTR("mdns"), CFSTR("dnssd"), CFSTR("riousbprint"), CFSTR("usb")};
  return CFArrayCreate(nullptr, schemes, 4, &kCFTypeArrayCallBacks);
}

bool ADMCUPSSideChannelIOProvider::supportsURI(CFStringRef uri) {
  if (!uri) return false;
  TRVCFOwner<CFStringRef> scheme(CopyScheme(uri));
  if (!scheme) return false;
  // CUPS's own USB backend on Linux answers the same device-ID and state
  // requests over the side channel.
  if (CFEqual(scheme, CFSTR("riousbprint")) || CFEqual(scheme, CFSTR("usb"))) return true;
  // These two schemes can name other services too: a dnssd URI of an "_ipp" service is refused.
  if (CFEqual(scheme, CFSTR("dnssd")) || CFEqual(scheme, CFSTR("mdns")))
    return CFStringFind(uri, CFSTR("_riousbprint"), 0).location != kCFNotFound;
  return false;
}

objc::Class ADMCUPSSideChannelIOProvider::implementorClassForProtocolWithName(CFStringRef protocol) {
  if (!protocol || !CFEqual(protocol, CFSTR("IDMDevice"))) return nullptr;
  return ADMCUPSSideChannelDevice::runtimeClass();
}

ADMIOProvider* ADMNewIOProviderForDeviceURI(CFStringRef uri) {
  return ADMCUPSSideChannelIOProvider::supportsURI(uri) ? new ADMCUPSSideChannelIOProvider() : nullptr;
}
