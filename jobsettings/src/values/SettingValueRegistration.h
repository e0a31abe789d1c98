// Registration of a setting value class under its name, made by one static
// initialiser per class while the library loads.
#ifndef JOBSETTINGS_SRC_SETTINGVALUEREGISTRATION_H
#define JOBSETTINGS_SRC_SETTINGVALUEREGISTRATION_H

#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ASharedObject.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// A new value of class T with count 1; null when memory is short or the
// constructor throws.
template <class T>
ISettingValue* CreateSettingValue()
{
    return ASharedObject<T>::Create();
}

template <class T>
bool RegisterSettingValueClass(char const* name)
{
    return SettingValueFactory::RegisterClass(name, &CreateSettingValue<T>);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
