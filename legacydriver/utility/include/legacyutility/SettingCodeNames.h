// The older driver's table of job-setting code names: a setting code is an
// index into it. The positions the older code uses name the settings of the
// job-settings descriptions (with the engine's code names where the engine
// has the setting); the other positions hold further code names of the
// engine, and the last ones are empty (no setting has an empty name).
#ifndef LEGACYUTILITY_SETTINGCODENAMES_H
#define LEGACYUTILITY_SETTINGCODENAMES_H

#include <CoreFoundation/CFString.h>

#include <cstddef>

namespace classic {

inline constexpr std::size_t kSettingCodeNameCount = 108;
extern CFStringRef const kSettingCodeNames[kSettingCodeNameCount];

// Positions with a role of their own in the older code.
enum SettingCode : std::size_t {
    kSettingApplicationSettingsLocked = 0,
    kSettingPaperInfo = 1,
    kSettingPaperType = 2,
    kSettingPhysicalPaperSize = 4,
    kSettingPaperSource = 5,
    kSettingOutputBin = 6,
    kSettingPrintQuality = 7,
    kSettingDuplex = 8,
    kSettingColorMode = 13,
    kSettingPenConfig = 14,
    kSettingGrayscaleQuality = 16,
    kSettingSaturation = 17,
    kSettingBrightness = 18,
    kSettingColorTone = 19,
    kSettingCutMedia = 35,
    kSettingOptimization = 44,
    kSettingColorSyncProfile = 46,
    kSettingVersionStamp = 53,
    kSettingTwoSided = 56,
    kSettingInvalidPaperSize = 63,
    kSettingSelectedPhysicalPaperSize = 76,
};

}  // namespace classic

#endif
