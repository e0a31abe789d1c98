#include <legacyutility/SettingEnums.h>

#include <iterator>

namespace classic {

// Index 0 stands for no enumerator; the texts are the ticket's words.
EnumStringRecord const kDuplexModeStrings[] = {
    {"None", 0},
    {"None", kDuplexNone},
    {"DuplexNoTumble", kDuplexNoTumble},
    {"DuplexTumble", kDuplexTumble},
};
std::size_t const kDuplexModeStringCount = std::size(kDuplexModeStrings);

EnumStringRecord const kTRVOrientationStrings[] = {
    {"Portrait", kTRVPortrait},
    {"Landscape", kTRVLandscape},
    {"ReversePortrait", kTRVReversePortrait},
    {"ReverseLandscape", kTRVReverseLandscape},
};
std::size_t const kTRVOrientationStringCount = std::size(kTRVOrientationStrings);

// The English names the PPD's optimisation choices show.
EnumStringRecord const kOptimizationOptionsStrings[] = {
    {"Automatic", kOptimizeAutomatic},
    {"Text", kOptimizeText},
    {"Photo", kOptimizePhoto},
};
std::size_t const kOptimizationOptionsStringCount = std::size(kOptimizationOptionsStrings);

}  // namespace classic
