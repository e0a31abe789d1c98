// Result codes of the setting value coders and decoders.
#ifndef JOBSETTINGS_SETTINGVALUECODERESULT_H
#define JOBSETTINGS_SETTINGVALUECODERESULT_H

namespace com_trv_cups_disc_printer_util_1_0_0 {

enum SettingValueCodeResult : int {
    kSettingValueCodeDone = 0,
    kSettingValueCodeNotPresent = 1,  // the key is not there
    kSettingValueCodeWrongType = 2,   // not convertible, not accepted or not supported
    kSettingValueCodeFailure = 100,   // a library failure while reading, absorbed
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
