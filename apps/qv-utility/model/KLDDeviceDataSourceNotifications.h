// Reading the device list's notifications (KLDDeviceDataSource posts them):
// the device an addition or removal carries, a device's record as the
// dictionary of texts they carry it in, and the list as the smart groups'
// data source.
#ifndef TRV_QVUTILITY_KLDDEVICEDATASOURCENOTIFICATIONS_H
#define TRV_QVUTILITY_KLDDEVICEDATASOURCENOTIFICATIONS_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDSmartGroupsManager.h>

#include <cstddef>
#include <optional>

#include "KLDDeviceDataSource.h"

namespace kld::utility {

// The device under kKLDDeviceUserInfoKey (none when absent or no device).
std::optional<KLDDeviceInfo> KLDDeviceOfNotification(CFDictionaryRef userInfo);
// A device's record as a dictionary of texts (a new reference), and back:
// none for anything that is no such dictionary with a device URI.
CFDictionaryRef KLDCreateDeviceRecordDictionary(const KLDDeviceInfo& device);
std::optional<KLDDeviceInfo> KLDDeviceOfRecordDictionary(CFTypeRef record);

// The device list as the smart groups' data source.
class KLDDeviceListSmartGroupsSource : public KLDSmartGroupsDataSource {
public:
    explicit KLDDeviceListSmartGroupsSource(const KLDDeviceDataSource& dataSource) : dataSource_(dataSource) {}
    std::size_t deviceCount() const override { return dataSource_.deviceCount(); }
    const KLDDeviceInfo& deviceAtIndex(std::size_t index) const override { return dataSource_.deviceAtIndex(index); }

private:
    const KLDDeviceDataSource& dataSource_;
};

}  // namespace kld::utility

#endif
