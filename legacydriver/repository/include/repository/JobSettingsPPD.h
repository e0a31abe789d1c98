// A model's job settings in the forms GETJS writes: the job-settings cache
// data, and that data as a block of PPD comment lines ("*%QVCACHE START",
// "*%PLIST " lines of an XML property list, "*%QVCACHE END") that a PPD
// reader skips and ReadJobSettingsFromPPD reads back.
#ifndef REPOSITORY_JOBSETTINGSPPD_H
#define REPOSITORY_JOBSETTINGSPPD_H

#include <legacyutility/AJobSettings.h>

#include <memory>
#include <ostream>
#include <string>

namespace classic {

void WriteJobSettingsCache(std::ostream& out, AJobSettings const& settings);
void WriteJobSettingsToPPD(std::ostream& out, AJobSettings const& settings);
// New job settings from the block of the PPD file. Raises "Unable to obtain
// data from PPD file." (with the system's code), "Invalid format of Job
// Template in PPD file", "Unable to create property list", "Unable to get
// pfTemplate data" (code -1 each), or the cache's error for data that is no
// job-settings cache.
std::unique_ptr<AJobSettings> ReadJobSettingsFromPPD(std::string const& path);
// The same from bytes already in memory.
std::unique_ptr<AJobSettings> ReadJobSettingsFromPPDData(std::string bytes);

// Files larger than this are not read.
inline constexpr std::size_t kMaxPPDFileSize = 64u << 20;

}  // namespace classic

#endif
