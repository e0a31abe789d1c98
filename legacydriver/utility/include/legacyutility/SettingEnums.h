// Enumerated setting values held as plain enumerators, with the text tables
// of those that have a text form.
#ifndef LEGACYUTILITY_SETTINGENUMS_H
#define LEGACYUTILITY_SETTINGENUMS_H

#include <cstddef>
#include <cstdint>

namespace classic {

enum DuplexMode : std::int32_t {
    kDuplexNone = 1,
    kDuplexNoTumble = 2,
    kDuplexTumble = 3,
};

// A ticket's orientation (1 to 4) minus 1, as the settings containers read it.
enum TRVOrientation : std::int32_t {
    kTRVPortrait = 0,
    kTRVLandscape = 1,
    kTRVReversePortrait = 2,
    kTRVReverseLandscape = 3,
};

enum BindingType : std::int32_t {
    kBindingLeftEdge = 0,
    kBindingTopEdge = 1,
};

// Numbered settings whose numbers keep a type of their own: a value of one
// never equals a plain number of the same figure. A description may give
// optimisation numbers beyond the named ones.
enum OptimizationOptions : std::int32_t {
    kOptimizeAutomatic = 0,
    kOptimizeText = 1,
    kOptimizePhoto = 2,
};
enum InkDensityLevel : std::int32_t {};

// One record per enumerator, indexed by it.
struct EnumStringRecord {
    char const* text;
    std::int32_t value;
};

extern EnumStringRecord const kDuplexModeStrings[];
extern std::size_t const kDuplexModeStringCount;
extern EnumStringRecord const kTRVOrientationStrings[];
extern std::size_t const kTRVOrientationStringCount;
// Row e holds the English name of optimisation enumerator e.
extern EnumStringRecord const kOptimizationOptionsStrings[];
extern std::size_t const kOptimizationOptionsStringCount;

}  // namespace classic

#endif
