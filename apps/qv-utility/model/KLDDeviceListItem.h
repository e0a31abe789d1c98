// A row of the device list: one of the two group rows, a smart group, a
// device of the printers group, or a device's member row under a smart
// group. Rows are compared by what they stand for: a device by its URI
// (devices are values), a smart group and a member row by identity of the
// shared object.
#ifndef TRV_QVUTILITY_KLDDEVICELISTITEM_H
#define TRV_QVUTILITY_KLDDEVICELISTITEM_H

#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDSmartGroup.h>

#include <memory>
#include <optional>

namespace kld::utility {

struct KLDDeviceListItem {
    enum Kind { kPrintersGroup, kSmartGroupsGroup, kSmartGroup, kDevice, kSmartGroupDevice };

    Kind kind = kPrintersGroup;
    std::optional<KLDDeviceInfo> device;  // kDevice: as the list holds it
    KLDSmartGroupRef group;               // kSmartGroup
    KLDSmartGroupDeviceRef member;        // kSmartGroupDevice

    // The device of a device or member row, else null.
    const KLDDeviceInfo* deviceOf() const
    {
        if (kind == kDevice && device)
            return &*device;
        if (kind == kSmartGroupDevice && member)
            return &member->deviceInfo();
        return nullptr;
    }
    bool isSame(const KLDDeviceListItem& other) const
    {
        if (kind != other.kind)
            return false;
        switch (kind) {
        case kDevice:
            return device && other.device && device->isEqual(*other.device);
        case kSmartGroup:
            return group == other.group;
        case kSmartGroupDevice:
            return member == other.member;
        default:
            return true;
        }
    }
};

using KLDDeviceListItemRef = std::shared_ptr<const KLDDeviceListItem>;

// Whether an item is a device of the list, or a smart group (false for none).
inline bool KLDIsDeviceItem(const KLDDeviceListItemRef& item)
{
    return item && item->kind == KLDDeviceListItem::kDevice;
}
inline bool KLDIsSmartGroupItem(const KLDDeviceListItemRef& item)
{
    return item && item->kind == KLDDeviceListItem::kSmartGroup;
}

inline bool KLDSameItem(const KLDDeviceListItemRef& a, const KLDDeviceListItemRef& b)
{
    return a == b || (a && b && a->isSame(*b));
}

}  // namespace kld::utility

#endif
