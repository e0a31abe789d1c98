// The device list's changes as notifications of the local center, with the
// data source as object: devices added or removed (user info "Devices": an
// array of the devices' records) and the whole list changed (no user info).
// Changes made through these functions are posted; the list's views follow
// them.
#ifndef TRV_QVUTILITY_KLDDEVICEDATASOURCENOTIFICATIONS_H
#define TRV_QVUTILITY_KLDDEVICEDATASOURCENOTIFICATIONS_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDSmartGroupsManager.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "KLDDeviceDataSource.h"

// Adds the devices not listed yet and posts the ones added (nothing when
// none was); the list as it is then.
const std::vector<KLDDeviceInfo>& KLDAddDevicesAndNotify(KLDDeviceDataSource& dataSource,
                                                         const std::vector<KLDDeviceInfo>& devices);
// Removes the listed ones of the devices and posts them.
void KLDRemoveDevicesAndNotify(KLDDeviceDataSource& dataSource, const std::vector<KLDDeviceInfo>& devices);
void KLDPostDeviceListDidChange(const KLDDeviceDataSource& dataSource);
// A device's availability changed (user info "Devices": that device).
inline constexpr std::string_view kKLDDeviceDataSourceAvailabilityDidChangeNotification =
    "KLDDeviceDataSourceAvailabilityDidChangeNotification";
void KLDSetAvailabilityAndNotify(KLDDeviceDataSource& dataSource, const KLDDeviceInfo& device, bool available);
// The devices a notification names (at most the list's bound of records).
std::vector<KLDDeviceInfo> KLDDevicesOfNotification(CFDictionaryRef userInfo);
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

#endif
