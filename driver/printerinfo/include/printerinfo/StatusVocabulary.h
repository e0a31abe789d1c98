// The status vocabulary: tag names of printer states, status errors, event
// types, cartridges and ink colours, both ways, and the ink groups of the
// pen-configuration names. Lookups are exact (case-sensitive); a name or
// value outside a table raises AQVNotFoundException.
#ifndef PRINTERINFO_STATUSVOCABULARY_H
#define PRINTERINFO_STATUSVOCABULARY_H

#include <trvutils/AQVString.h>

enum StatusEventType : int {
    kInvalidEventType = 0,
    kNormalEventType = 1,
    kInformationalEventType = 2,
    kWarningEventType = 3,
    kRecoverableEventType = 4,
    kFatalEventType = 5,
};

enum StatusErrorCode : int {
    kNoError = 0,
    kCancelingError = 12,
};

trvutils::AQVString const& InkColorTypeToTagName(int value);
trvutils::AQVString const& CartridgeStateToTagName(int value);
trvutils::AQVString const& CartridgeTypeToTagName(int value);
trvutils::AQVString const& QVInternalErrorToTagName(int value);
trvutils::AQVString const& PrinterStateToTagName(int value);

int TagNameToInkColorType(trvutils::AQVString const& name);
int TagNameToCartridgeState(trvutils::AQVString const& name);
int TagNameToCartridgeType(trvutils::AQVString const& name);
int TagNameToQVInternalError(trvutils::AQVString const& name);
int TagNameToPrinterState(trvutils::AQVString const& name);
int TagNameToStatusError(trvutils::AQVString const& name);
int TagNameToStatusEventType(trvutils::AQVString const& name);

enum InkGroup : int {
    kInkGroupBlack = 1,
    kInkGroupColor = 2,
    kInkGroupPhoto = 4,
    kInkGroupGray = 8,
    kInkGroupBlue = 16,
};

// The ink groups of a pen-configuration name; 0 for a name not in the table.
int GetPenConfigurationInkGroups(trvutils::AQVString const& name);

#endif
