// AQVString::Localize, apart so that only it depends on bundles.
#include <trvutils/AQVString.h>

#include <trvutils/ABundle.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

AQVString AQVString::Localize(ABundle const& bundle) const
{
    ABundle const& source = bundle.GetCFBundle() != nullptr ? bundle : ABundle::MainBundle();
    if (source.GetCFBundle() == nullptr)
        return *this;  // no bundle, so no translation
    return source.LocalizedString(*this);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
