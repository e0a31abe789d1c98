/*
 * Ties the by-name service lookup of the base class to one printer and lets it work only while
 * that printer is resolved. The base gets either the accepted service info or null, and null there
 * means that no factory is asked. A change of service info replaces the held one and then empties
 * the services and caches made from the old one. The socket URI is built apart from this, from the
 * service info passed in.
 */
#include <commandfilter/ADMDMFStatusServiceCreator.h>

#include "ADMDMFServiceFactories.h"

namespace {

// Only a resolved service info gives services.
objc::Object* Resolved(ADMServiceInfo* serviceInfo) {
  return serviceInfo && serviceInfo->serviceState() == kDMServiceStateAccepted ? serviceInfo : nullptr;
}

}  // namespace

std::unique_ptr<ADMDMFStatusServiceCreator> ADMDMFStatusServiceCreator::create(ADMServiceInfo* serviceInfo) {
  if (serviceInfo == nullptr) return nullptr;
  return std::unique_ptr<ADMDMFStatusServiceCreator>(new ADMDMFStatusServiceCreator(serviceInfo));
}

ADMDMFStatusServiceCreator::ADMDMFStatusServiceCreator(ADMServiceInfo* serviceInfo)
    : ADMStatusServiceCreatorBase(Resolved(serviceInfo)) {
  ADMLinkDMFServiceFactories();
  // Read from the argument, since the held service info is null for an unresolved printer.
  if (CFStringRef uri = serviceInfo->uri()) printerURI_ = TRVCFOwner<CFStringRef>(CFStringCreateCopy(nullptr, uri));
}

ADMDMFStatusServiceCreator::~ADMDMFStatusServiceCreator() = default;

void ADMDMFStatusServiceCreator::setServiceInfo(ADMServiceInfo* serviceInfo) {
  objc::Object* held = Resolved(serviceInfo);
  // Compares what would be held, not the argument: an info first seen unresolved and accepted
  // since differs from the held null and is taken up, while going from one unresolved info to
  // another changes nothing.
  if (held == heldServiceInfo()) return;
  holdServiceInfo(held);
  reinitializeServices();
}

CFStringRef ADMDMFStatusServiceCreator::copySocketURIFromServiceInfo(ADMServiceInfo* serviceInfo) {
  if (serviceInfo == nullptr) return nullptr;
  CFStringRef type = serviceInfo->connectionType();
  if (type == nullptr || !CFEqual(type, kRendezvousConnectionType)) return nullptr;
  CFStringRef vendor = serviceInfo->vendorName(), model = serviceInfo->modelName();
  CFDictionaryRef params = serviceInfo->connectionParams();
  CFTypeRef address = params ? CFDictionaryGetValue(params, kIPAddressParam) : nullptr;
  if (!vendor || !model || !address || CFGetTypeID(address) != CFStringGetTypeID()) return nullptr;
  // Each part escaped on its own, the query's own separators too, so that
  // a name holding "&" or "=" cannot add a parameter of its own.
  const CFStringRef texts[3] = {static_cast<CFStringRef>(address), vendor, model};
  // The owners release the parts already made on each way out.
  TRVCFOwner<CFStringRef> parts[3];
  for (int i = 0; i < 3; ++i)
    *parts[i].out() =
        CFURLCreateStringByAddingPercentEscapes(nullptr, texts[i], nullptr, CFSTR("&=?#+;/"), kCFStringEncodingUTF8);
  if (!parts[0] || !parts[1] || !parts[2]) return nullptr;
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("socket://%@?vendor=%@&product=%@"), parts[0].get(),
                                  parts[1].get(), parts[2].get());
}
