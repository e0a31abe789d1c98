// The keys under which the device-state parsers store their values.
#ifndef DEVICESTATE_DEVICESTATEKEYS_H
#define DEVICESTATE_DEVICESTATEKEYS_H

// Counters of the pen and ink record scan.
inline constexpr char kPenSupplyCountAttr[] = "pen-ink-records-count";
// Being inline, each key is one array shared by the whole program, however many sources include
// this header.
inline constexpr char kPenSupplyValueAttr[] = "pen-ink-value-not-parsed";
// The scan has to run before the loops that read the pen and ink records: a loop fetches its count
// with ReadCount, which raises AQVNotFoundException when the key is absent.
inline constexpr char kPenCountAttr[] = "pen-count";
inline constexpr char kInkCountAttr[] = "ink-count";
// Decides how a loop that uses the flag reads: separate records are consumed from the string,
// otherwise they are read on a copy and the cursor stays.
inline constexpr char kPenSupplySeparatedAttr[] = "pen-ink-records-separated";

// The printer.
inline constexpr char kPrinterStateAttr[] = "printer-state";
inline constexpr char kIOStateAttr[] = "IO-state";
inline constexpr char kPenLidStateAttr[] = "pen-lid-state";
inline constexpr char kInkSupplyLidStateAttr[] = "inksupply-lid-state";
inline constexpr char kFormFeedNeededAttr[] = "formfeed-needed";
inline constexpr char kAerosolAttentionRequiredAttr[] = "aerosol-attention-required";
inline constexpr char kWaxSpittoonLevelAttr[] = "wax-spittoon-level-trigger";
inline constexpr char kInReserveModeAttr[] = "in-reserve-mode";
inline constexpr char kReserveModeSupportedAttr[] = "reserve-mode-supported";
inline constexpr char kMaxResZAttr[] = "max-res-from-Zfield";
// An ADynamicCounterInfoParser given this key stores the counter's identifier under it. The
// counter's value goes under the name found in the table.
inline constexpr char kDynamicCounterInfoAttr[] = "dynamic-counter-info";

// Disc printing.
inline constexpr char kIsCDPrintingSupportedAttr[] = "cd-printing-supported";
inline constexpr char kIsCDTrayOpenAttr[] = "cd-tray-open";
inline constexpr char kCDTrayPositionErrorCodeAttr[] = "cd-tray-position-error";
inline constexpr char kCDPrintingErrorCodeAttr[] = "cd-printing-error";
inline constexpr char kBacksideBarcodeMediaErrorAttr[] = "backside-barcode-media-error";

// The battery, named through the dynamic counter's name table.
inline constexpr char kBatteryChargeConditionAttr[] = "battery-charge-condition";
// Because the table's string itself becomes the key, a battery key here and its table entry must
// be spelled alike, or the value is stored where a lookup by this constant does not find it.
inline constexpr char kBatteryLevelTriggerAttr[] = "battery-level-trigger";
inline constexpr char kBatteryLevelPercentAttr[] = "battery-level-percent";

// Arrays of records.
inline constexpr char kPenInfoAttr[] = "pen-info";
// ADeviceStateArrayMetaSubParser stores an array under its key, with a new dictionary for each
// entry. Two records can therefore use the same inner key without overwriting each other.
inline constexpr char kInkSupplyInfoAttr[] = "inksupply-info";
inline constexpr char kMediaSourceInfoAttr[] = "mediasource-info";

// Keys inside the records.
inline constexpr char kAlignmentNeededAttr[] = "alignment-needed";
// These belong to a record's own dictionary, so a reader first takes the array and then looks
// inside one of its elements.
inline constexpr char kHasAcknowledgementPenAttr[] = "has-acknowledgement-pen";
inline constexpr char kIsUnknownInkSupplyAttr[] = "is-unknown-ink-supply";
inline constexpr char kIsNonQVInkAttr[] = "is-non-qv-ink";
inline constexpr char kIsVirginPenAttr[] = "is-virgin-pen";
inline constexpr char kPenSubStateAttr[] = "pen-sub-state";
inline constexpr char kDropVolumeAttr[] = "drop-volume";
inline constexpr char kPenIsRefilledAttr[] = "pen-is-refilled";
inline constexpr char kPenOEMCodeAttr[] = "pen-OEM-code";
// Pen and ink supply have separate keys for the refilled flag and the OEM code, so one record can
// hold both sets.
inline constexpr char kInkSupplyIsRefilledAttr[] = "inksupply-is-refilled";
inline constexpr char kInkSupplyOEMCodeAttr[] = "inksupply-OEM-code";
inline constexpr char kInkSupplyPercentAttr[] = "inksupply-percent";
inline constexpr char kInkSupplyLevelAttr[] = "inksupply-level";
inline constexpr char kMediaSourcePresentAttr[] = "mediasource-present";
inline constexpr char kMediaSourceTypeAttr[] = "mediasource-type";

#endif
