/*
 * Defines the destructors of six interface classes in one place: a derived class needs its base's
 * destructor at link time, even where the interface has no other code of its own.
 */
#include <jobsettings/ISetting.h>

#include <jobsettings/IJobSettingsGateway.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/ISettingsContainer.h>
#include <jobsettings/IValidationObserver.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISetting::~ISetting() = default;
ISettingConstructor::~ISettingConstructor() = default;
ISettingSerializerGateway::~ISettingSerializerGateway() = default;
IJobSettingsGateway::~IJobSettingsGateway() = default;
ISettingsContainer::~ISettingsContainer() = default;
IValidationObserver::~IValidationObserver() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
