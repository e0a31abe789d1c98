/*
 * Holds the ordered list of smart groups, loads it from the application's preferences when
 * constructed and writes it back on request. update() refills the groups from the data source,
 * with each group keeping its own rows. Editing the list neither refills nor saves: callers run
 * update() and serializeSmartGroups() when they want either.
 */
#include "KLDCommonLib/KLDSmartGroupsManager.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <algorithm>
#include <utility>

#include "KLDCommonLib/KLDSmartGroupRecords.h"

namespace kld {

namespace {

// An empty ID stands for the running application. That constant is not ours to release, so the
// owner retains it first; a created string already carries its reference.
TRVCFOwner<CFStringRef> ApplicationID(const std::string& id)
{
    if (id.empty())
        return TRVCFOwner<CFStringRef>::Retained(kCFPreferencesCurrentApplication);
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8));
}

TRVCFOwner<CFStringRef> DefaultsKey()
{
    return TRVCFOwner<CFStringRef>(
        CFStringCreateWithCString(nullptr, kKLDSmartGroupsDefaultsKey, kCFStringEncodingUTF8));
}

}  // namespace

// If nothing is stored, or what is stored is not an array, the manager starts with no groups.
KLDSmartGroupsManager::KLDSmartGroupsManager(std::string applicationID) : applicationID_(std::move(applicationID))
{
    const auto id = ApplicationID(applicationID_);
    const TRVCFOwner<CFPropertyListRef> stored(id ? CFPreferencesCopyAppValue(DefaultsKey(), id) : nullptr);
    groups_ = KLDSmartGroupsFromRecord(stored.get());
}

// The pointer is used again by each later update(), so the source must stay alive until another
// one or null is set. Null counts as zero devices.
void KLDSmartGroupsManager::setDataSource(KLDSmartGroupsDataSource* dataSource)
{
    dataSource_ = dataSource;
    update();
}

std::optional<std::size_t> KLDSmartGroupsManager::indexOfSmartGroup(const KLDSmartGroup* group) const
{
    const auto it =
        std::find_if(groups_.begin(), groups_.end(), [group](const KLDSmartGroupRef& g) { return g.get() == group; });
    // Tested as well as the search so that a null argument never yields an index.
    if (group == nullptr || it == groups_.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - groups_.begin());
}

// Names need not be unique; the first group in list order wins. An unnamed group is found by its
// fallback name.
KLDSmartGroupRef KLDSmartGroupsManager::smartGroupWithName(const std::string& name) const
{
    for (const auto& group : groups_)
        if (group->name() == name)
            return group;
    return nullptr;
}

KLDSmartGroupRef KLDSmartGroupsManager::smartGroupForSmartGroupDevice(const KLDSmartGroupDeviceInfo* row) const
{
    for (const auto& group : groups_)
        if (group->indexOfDevice(row))
            return group;
    return nullptr;
}

KLDSmartGroupRef KLDSmartGroupsManager::smartGroupWithName(std::optional<std::string> name,
                                                           std::vector<KLDSmartGroupRule> rules,
                                                           std::int32_t matchStyle)
{
    return std::make_shared<KLDSmartGroup>(std::move(name), std::move(rules), matchStyle);
}

void KLDSmartGroupsManager::addSmartGroup(KLDSmartGroupRef group)
{
    if (group)
        groups_.push_back(std::move(group));
}

void KLDSmartGroupsManager::insertSmartGroup(KLDSmartGroupRef group, std::size_t index)
{
    // An index equal to the size is allowed and appends; a larger one is ignored. Replacing and
    // removing need an existing element, so there the size itself is out of range.
    if (group && index <= groups_.size())
        groups_.insert(groups_.begin() + static_cast<std::ptrdiff_t>(index), std::move(group));
}

void KLDSmartGroupsManager::replaceSmartGroupAtIndex(std::size_t index, KLDSmartGroupRef group)
{
    if (group && index < groups_.size())
        groups_[index] = std::move(group);
}

void KLDSmartGroupsManager::removeSmartGroupAtIndex(std::size_t index)
{
    if (index < groups_.size())
        groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Rebuilds each group's rows in the order of the data source, reusing the row object of a device
// seen before so that pointers to it stay meaningful.
void KLDSmartGroupsManager::update()
{
    const std::size_t count = dataSource_ ? dataSource_->deviceCount() : 0;
    for (const auto& group : groups_) {
        std::vector<KLDSmartGroupDeviceRef> aside = group->takeDevices();
        for (std::size_t i = 0; i < count; ++i) {
            const KLDDeviceInfo& device = dataSource_->deviceAtIndex(i);
            // The devices are values: the row of the same device is taken
            // (once), and follows the device's current description.
            KLDSmartGroupDeviceRef row;
            const auto it = std::find_if(aside.begin(), aside.end(), [&device](const KLDSmartGroupDeviceRef& r) {
                return r && r->deviceInfo().isEqual(device);
            });
            if (it != aside.end()) {
                row = std::move(*it);
                // Removing the used row makes the match one to one: if the source lists equal
                // devices twice and one old row exists, the first takes it and the second gets a
                // new row.
                aside.erase(it);
                // Must precede addDevice, which tests the rules against the row's device info;
                // with the old description a renamed device would be judged by its former name.
                row->setDeviceInfo(device);
            } else {
                row = std::make_shared<KLDSmartGroupDeviceInfo>(device);
            }
            // addDevice refuses a row whose device does not satisfy the rules. That row, like
            // those left in `aside`, is dropped by this group.
            group->addDevice(std::move(row));
        }
    }
}

bool KLDSmartGroupsManager::serializeSmartGroups() const
{
    const auto id = ApplicationID(applicationID_);
    if (!id)
        return false;
    const TRVCFOwner<CFArrayRef> record(KLDCreateSmartGroupsRecord(groups_));
    // This sets the value in memory only; the synchronize call writes it out, and its result is
    // what the caller gets.
    CFPreferencesSetAppValue(DefaultsKey(), record.get(), id);
    return CFPreferencesAppSynchronize(id);
}

}  // namespace kld
