// The older driver's own device-state parser families: the three variants of
// the letter status text after "VSTATUS:" and the Trv Tavnik status string.
// They join the device-state factory registry under their class names.
#ifndef LEGACYSTATUS_CLASSICDEVICESTATEPARSERFACTORIES_H
#define LEGACYSTATUS_CLASSICDEVICESTATEPARSERFACTORIES_H

#include <devicestate/DeviceStateCodeTables.h>

#include <cstdint>

namespace classic {

enum RearOptionState : std::int32_t {};

inline constexpr char kRev1FactoryName[] = "ARev1DeviceStateParserFactory";
inline constexpr char kExtendedRev1FactoryName[] = "AExtendedRev1DeviceStateParserFactory";
inline constexpr char kRuthelRev1FactoryName[] = "ARuthelRev1DeviceStateParserFactory";
inline constexpr char kTrvTavnikFactoryName[] = "ATrvTavnikDeviceStateParserFactory";

// Enters the four families into IDeviceStateParserFactory's registry; runs
// once, later calls do nothing. Every program that creates an older factory
// by name calls it first.
void RegisterClassicDeviceStateParserFactories();

// Tray codes of the Trv Tavnik media-source group to "loaded", and its
// rear-option codes to RearOptionState.
extern CodePair<bool> const kTrayStateMap[];
extern unsigned long long const kTrayStateMapSize;
extern CodePair<RearOptionState> const kTavnikARearOptionStateMap[];
extern unsigned long long const kNumTavnikRearOptionStates;

// The older build knows the first 59 printer states of the shared state
// table; the later ones are not found.
inline constexpr unsigned long long kClassicPrinterStateCount = 59;

}  // namespace classic

#endif
