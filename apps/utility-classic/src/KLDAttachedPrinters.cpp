// The attached printers through the device-access library's USB discovery.
#include "UtilityClassic/KLDAttachedPrinters.h"

#include <algorithm>

namespace kldclassic {

namespace {

// The discovery's flags: the device went away.
constexpr uint32_t kRemoved = 1;

}  // namespace

KLDAttachedPrinters::~KLDAttachedPrinters()
{
    if (!discovery_)
        return;
    // The stop waits for the discovery thread: no report comes after it.
    if (started_)
        SIDiscoveryStopServiceDiscovery(discovery_);
    SIDiscoveryDestroy(discovery_);
}

// A repeated call returns the first outcome, so a discovery that was created but would not start
// is not tried again; one that was never created is.
bool KLDAttachedPrinters::start()
{
    if (discovery_)
        return started_;
    if (SIDiscoveryCreate(0, &discovery_) != 0 || !discovery_)
        return false;
    started_ = SIDiscoveryStartServiceDiscovery(discovery_, &kDiscoveryScopeDefault, "Print", &Report, this) == 0;
    return started_;
}

std::vector<std::string> KLDAttachedPrinters::addresses() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return addresses_;
}

// Runs on the discovery's thread, so the list is touched under the lock that addresses() also
// takes. An address already listed is not added twice, and with kMaxPrinters held a new one is
// dropped.
int32_t KLDAttachedPrinters::Report(SIDiscoveryRef, const char*, SIDeviceRef device, uint32_t flags, void* context)
{
    auto* self = static_cast<KLDAttachedPrinters*>(context);
    const char* text = device ? SIAddressGetAddressString(SIDeviceGetAddress(device)) : nullptr;
    if (text && *text) {
        const std::string address(text);
        std::lock_guard<std::mutex> hold(self->lock_);
        const auto known = std::find(self->addresses_.begin(), self->addresses_.end(), address);
        if (flags & kRemoved) {
            if (known != self->addresses_.end())
                self->addresses_.erase(known);
        } else if (known == self->addresses_.end() && self->addresses_.size() < kMaxPrinters) {
            self->addresses_.push_back(address);
        }
    }
    // Reached on every path: the callback gives back its device reference even when the address
    // was empty or already known.
    SIDeviceRelease(device);
    return 0;
}

}  // namespace kldclassic
