// A setting's enabled state: a class bit combined with a visibility bit.
#ifndef JOBSETTINGS_ENABLEDSTATE_H
#define JOBSETTINGS_ENABLEDSTATE_H

#include <trvutils/TRVExport.h>

#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {

enum EnabledState : std::uint32_t {
    kEnabled = 0x1,
    kDisabled = 0x2,
    kHidden = 0x4,
    kMutable = 0x10000,
    kLocked = 0x20000,
    kNotApplicable = 0x40000,

    kMutableEnabled = kMutable | kEnabled,
    kMutableDisabled = kMutable | kDisabled,
    kMutableHidden = kMutable | kHidden,
    kLockedEnabled = kLocked | kEnabled,
    kLockedDisabled = kLocked | kDisabled,
    kLockedHidden = kLocked | kHidden,
    kNotApplicableDisabled = kNotApplicable | kDisabled,
    kNotApplicableHidden = kNotApplicable | kHidden,
};

// The text of one of the eight named states; every other number (such as
// 0x40001) reads "mutable-enabled".
TRV_EXPORT char const* GetEnabledStateText(EnabledState state) noexcept;

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
