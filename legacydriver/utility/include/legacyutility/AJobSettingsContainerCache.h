// The older job-settings cache: job settings written into a data container in
// the engine's job-settings cache-file form (a binary property list with the
// keys "Settings" and "Heuristics") and read back from it.
#ifndef LEGACYUTILITY_AJOBSETTINGSCONTAINERCACHE_H
#define LEGACYUTILITY_AJOBSETTINGSCONTAINERCACHE_H

#include <legacyutility/ADataContainer.h>
#include <legacyutility/AJobSettings.h>

namespace classic {

class AJobSettingsContainerCache {
public:
    explicit AJobSettingsContainerCache(ADataContainer& container) : container_(container) {}
    void Save(AJobSettings const& settings);
    // Into empty job settings; raises for data that is not a cache.
    void Load(AJobSettings& settings);

private:
    ADataContainer& container_;
};

}  // namespace classic

#endif
