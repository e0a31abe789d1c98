// The provider base of discovery sessions: keeps the shared discovery
// thread alive while it exists.
#include <Core/DMServiceDiscovery.h>

#include <Core/DMLog.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMCFSlots.h"

namespace {
// Gives discovery providers their common state: a parent session, the service name and one use of
// the shared discovery thread, held from a successful initWithParent() until destruction. Starting
// and stopping only log and fail here, so a working provider has to override them.
OBJC_REGISTER_CLASS(
    kADMDiscoveryProvider,
    {"ADMDiscoveryProvider", nullptr, []() -> objc::Object* { return new ADMDiscoveryProvider(); }, {}, {}});

void Missing(const char* operation) {
  if (DMIsLoggingEnabled()) {
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, operation, kCFStringEncodingUTF8));
    DMFLog(CFSTR("errors"), CFSTR("Discovery: the discovery provider does not implement %@"), name.get());
  }
}
}  // namespace

using dmcore::Replace;

// _parent is set only where the thread was retained, so it tells whether a release is due.
ADMDiscoveryProvider::~ADMDiscoveryProvider() {
  resetDiscovery();
  if (_parent) ADMServiceDiscoveryBase::releaseThread();
}

// A second call is refused, which keeps one retainThread() matched to the destructor's one
// releaseThread().
bool ADMDiscoveryProvider::initWithParent(ADMServiceDiscoveryBase* session) {
  if (!session || _parent) return false;
  _parent = session;
  ADMServiceDiscoveryBase::retainThread();
  return true;
}

int ADMDiscoveryProvider::initDiscovery(CFStringRef service, CFTypeRef) {
  if (!service) return 1;
  Replace(_service, service);
  return 0;
}

void ADMDiscoveryProvider::resetDiscovery() { Replace(_service, static_cast<CFStringRef>(nullptr)); }

int ADMDiscoveryProvider::startDiscovery(CFStringRef, CFTypeRef) {
  Missing("startDiscovery:withScope:");
  return 1;
}

int ADMDiscoveryProvider::stopDiscovery() {
  Missing("stopDiscovery");
  return 1;
}

// Nothing is read or written: missing arguments give 4, and a well-formed request gives 6.
int ADMDiscoveryProvider::parameter(const char* name, void*, uint32_t* length) { return !name || !length ? 4 : 6; }

int ADMDiscoveryProvider::setParameter(const char* name, const void* value, uint32_t length) {
  return !name || !value || length == 0 ? 4 : 6;
}
