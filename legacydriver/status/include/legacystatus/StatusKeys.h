// The status dictionary's keys: those the device-state parsers share with the
// newer driver, and the ones only the older printer status uses.
#ifndef LEGACYSTATUS_STATUSKEYS_H
#define LEGACYSTATUS_STATUSKEYS_H

#include <devicestate/DeviceStateKeys.h>

namespace classic {

// Plain dotted text, ending in the instance number 1 like the two below it.
inline constexpr char khrPrinterDetectedErrorStateOID[] = "3.3.5.1.2.1";
inline constexpr char khrPrinterStatusOID[] = "3.3.5.1.1.1";
inline constexpr char khrDeviceStatusOID[] = "3.3.2.1.5.1";
inline constexpr char khrPrinterErrorKey[] = "tml-printer-error";
inline constexpr char khrPrinterStatusKey[] = "tml-printer-status";
inline constexpr char khrDeviceStatusKey[] = "tml-device-status";
inline constexpr char kPrinterAlertsAttr[] = "printer-alerts";
inline constexpr char kAerosolAttentionSupportedAttr[] = "aerosol-attention-supported";
// Names an array of records; ARev2PrinterStatus::GetDropVolumes takes one drop volume from each,
// in array order.
inline constexpr char kSmartPrintingInfoAttr[] = "smart-printing-info";
inline constexpr char kMediaWidthSensorAttr[] = "media-width-sensor";
// Read as an unsigned number by APrinterStatus::IsRearOptionInstalled, where 1 alone counts as
// installed.
inline constexpr char kRearOptionAttr[] = "rear-option";

inline constexpr char kPenCartridgeTypeAttr[] = "pen-cartridge-type";
// APrinterStatus::GetPenID looks this up inside one record of the pen array, chosen by index, not
// at the top level of the dictionary.
inline constexpr char kPenIDAttr[] = "pen-id";
// A colour number within a pen record. APrinterStatus::DerivePenConfiguration turns it into a bit,
// so colour 7 becomes 0x80.
inline constexpr char kPenColorAttr[] = "pen-color";
inline constexpr char kPenStateAttr[] = "pen-state";
inline constexpr char kInkSupplyCartridgeTypeAttr[] = "inksupply-cartridge-type";
inline constexpr char kInkSupplyIDAttr[] = "inksupply-id";
inline constexpr char kInkSupplyColorAttr[] = "inksupply-color";
inline constexpr char kInkSupplyStateAttr[] = "inksupply-state";

}  // namespace classic

#endif
