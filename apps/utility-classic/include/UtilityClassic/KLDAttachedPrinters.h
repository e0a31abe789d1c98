// The USB printers attached to this computer that offer the "Print"
// service, as the device-access library's discovery reports them: a
// printer attached before the watch starts is reported right after it
// starts, one attached later when it arrives, and one unplugged leaves the
// list. Discovery reports on the library's discovery thread; the list is
// read on any thread.
#ifndef TRV_UTILITYCLASSIC_KLDATTACHEDPRINTERS_H
#define TRV_UTILITYCLASSIC_KLDATTACHEDPRINTERS_H

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <mutex>
#include <string>
#include <vector>

namespace kldclassic {

class KLDAttachedPrinters {
public:
    KLDAttachedPrinters() = default;
    ~KLDAttachedPrinters();
    KLDAttachedPrinters(const KLDAttachedPrinters&) = delete;
    KLDAttachedPrinters& operator=(const KLDAttachedPrinters&) = delete;

    // Starts the watch; false when the library cannot discover (no device
    // description offers the service, no discovery thread). A second start
    // answers whether the first one succeeded.
    bool start();
    // The device addresses (usb://vendor/model?serial=...) of the printers
    // attached now, in the order they arrived.
    std::vector<std::string> addresses() const;

    // At most this many printers are kept; later arrivals are left out.
    static constexpr std::size_t kMaxPrinters = 64;

private:
    static int32_t Report(SIDiscoveryRef discovery, const char* service, SIDeviceRef device, uint32_t flags,
                          void* context);

    SIDiscoveryRef discovery_ = nullptr;
    bool started_ = false;
    mutable std::mutex lock_;
    std::vector<std::string> addresses_;
};

}  // namespace kldclassic

#endif
