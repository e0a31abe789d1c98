/*
 * Maps an enabled state to a fixed text such as "locked-hidden"; the texts are string literals, so
 * they last for the whole run and must not be freed.
 */
#include <jobsettings/EnabledState.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

char const* GetEnabledStateText(EnabledState state) noexcept
{
    switch (state) {
    case kMutableEnabled:
        return "mutable-enabled";
    case kMutableDisabled:
        return "mutable-disabled";
    case kMutableHidden:
        return "mutable-hidden";
    case kLockedEnabled:
        return "locked-enabled";
    case kLockedDisabled:
        return "locked-disabled";
    case kLockedHidden:
        return "locked-hidden";
    case kNotApplicableDisabled:
        return "notapplicable-disabled";
    case kNotApplicableHidden:
        return "notapplicable-hidden";
    // Any other value reads as mutable-enabled, so callers never get null.
    default:
        return "mutable-enabled";
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
