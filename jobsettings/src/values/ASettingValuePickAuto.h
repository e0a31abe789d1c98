// A holder of a value list with a picked value. A holder made to retain its
// values owns one reference to each non-null entry and releases them when it
// is destroyed or reset; a holder made without retaining only borrows them.
#ifndef JOBSETTINGS_ASETTINGVALUEPICKAUTO_H
#define JOBSETTINGS_ASETTINGVALUEPICKAUTO_H

#include <jobsettings/ValuePick.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISettingValue;

// Retains, or releases, every non-null value of a pick and its picked value.
void RetainValues(ValuePick<ISettingValue*> const& pick);
void ReleaseValues(ValuePick<ISettingValue*> const& pick) noexcept;

class TRV_EXPORT ASettingValuePickAuto {
public:
    ASettingValuePickAuto();
    ASettingValuePickAuto(ValuePick<ISettingValue*>& pick, bool retain);
    // Copies retain everything they hold.
    ASettingValuePickAuto(ASettingValuePickAuto& other);
    ASettingValuePickAuto& operator=(ASettingValuePickAuto& other);
    virtual ~ASettingValuePickAuto();

    // Lets go of what it held (releasing it when owned), then holds a copy
    // of `pick`, retained when `retain` is set.
    void Reset(ValuePick<ISettingValue*>& pick, bool retain);
    // Hands the held pick to the caller, with the references the holder
    // owned; the holder is left empty.
    ValuePick<ISettingValue*> Release();
    ValuePick<ISettingValue*>& Get() { return pick_; }
    bool OwnsValues() const { return owns_; }

private:
    void LetGo() noexcept;

    ValuePick<ISettingValue*> pick_;
    bool owns_ = true;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
