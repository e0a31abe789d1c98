// The application's smart groups in display order, their members over the
// device list, and their storage in the user defaults under "SmartGroups"
// (read when the manager is made, written when it is told to).
#ifndef TRV_KLDCOMMONLIB_KLDSMARTGROUPSMANAGER_H
#define TRV_KLDCOMMONLIB_KLDSMARTGROUPSMANAGER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDExport.h"
#include "KLDCommonLib/KLDSmartGroup.h"

namespace kld {

// The devices the groups are drawn from, in order.
class KLD_EXPORT KLDSmartGroupsDataSource {
public:
    virtual ~KLDSmartGroupsDataSource() = default;
    virtual std::size_t deviceCount() const = 0;
    virtual const KLDDeviceInfo& deviceAtIndex(std::size_t index) const = 0;
};

class KLD_EXPORT KLDSmartGroupsManager {
public:
    // Loads the groups of the application's user defaults (the current
    // application's when no identifier is given).
    explicit KLDSmartGroupsManager(std::string applicationID = {});

    // Not owned; setting it recomputes the members.
    KLDSmartGroupsDataSource* dataSource() const { return dataSource_; }
    void setDataSource(KLDSmartGroupsDataSource* dataSource);

    std::size_t numberOfSmartGroups() const { return groups_.size(); }
    const KLDSmartGroupRef& smartGroupAtIndex(std::size_t index) const { return groups_.at(index); }
    // By identity.
    std::optional<std::size_t> indexOfSmartGroup(const KLDSmartGroup* group) const;
    // The first group of exactly that name; null when none.
    KLDSmartGroupRef smartGroupWithName(const std::string& name) const;
    // The group that holds the row; null when none.
    KLDSmartGroupRef smartGroupForSmartGroupDevice(const KLDSmartGroupDeviceInfo* row) const;

    // A new group, not added.
    static KLDSmartGroupRef smartGroupWithName(std::optional<std::string> name, std::vector<KLDSmartGroupRule> rules,
                                               std::int32_t matchStyle);
    // Null groups and indexes past the list are ignored.
    void addSmartGroup(KLDSmartGroupRef group);
    void insertSmartGroup(KLDSmartGroupRef group, std::size_t index);
    void replaceSmartGroupAtIndex(std::size_t index, KLDSmartGroupRef group);
    void removeSmartGroupAtIndex(std::size_t index);

    // Recomputes every group's members in the data source's order; a device
    // that stays a member keeps its row.
    void update();
    // Stores the groups and writes the user defaults; false when the file
    // could not be written.
    bool serializeSmartGroups() const;

private:
    std::string applicationID_;
    KLDSmartGroupsDataSource* dataSource_ = nullptr;
    std::vector<KLDSmartGroupRef> groups_;
};

}  // namespace kld

#endif
