/*
 * Builds the location of a settings file under the XMLData directory of a bundle's resources, from
 * a model name or from a relative path; an empty URL tells the caller that there is no location.
 */
#include <jobsettings/JobSettingsCacheURLUtility.h>

#include <trvutils/ABundle.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

AUrl JobSettingsCacheURLUtility::GetURLWithModelName(AQVString const& model, ABundle const& bundle)
{
    AUrl url = bundle.GetResourceUrl();
    if (url.IsEmpty()) {
        return url;
    }
    url.AppendComponent(AQVString("XMLData"), 1);
    url.AppendComponent(AQVString("Settings"), 1);
    url.AppendComponent(model, 0);
    // Added last so that it lands on the model component: model "ABC" ends in
    // XMLData/Settings/ABC.jtz.
    url.AppendExtension(AQVString("jtz"));
    return url;
}

AUrl JobSettingsCacheURLUtility::GetURLFromPath(AQVString const& path, ABundle const& bundle)
{
    if (bundle.GetCFBundle() == nullptr) {
        return AUrl();
    }
    AUrl url = bundle.GetResourceUrl();
    if (url.IsEmpty()) {
        return url;
    }
    url.AppendComponent(AQVString("XMLData"), 1);
    url.AppendComponent(path, 0);
    return url;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
