/*
 * Keeps reference counts right while a value list and its pick move between holders. The picked
 * value is counted apart from the list, so a value that is in the list and also picked is retained
 * twice and released twice. Where content is replaced, the new values are retained before LetGo
 * drops the old ones.
 */
#include "values/ASettingValuePickAuto.h"

#include <jobsettings/ISettingValue.h>

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

void RetainValues(ValuePick<ISettingValue*> const& pick)
{
    for (ISettingValue* value : pick.values) {
        if (value != nullptr) {
            value->Retain();
        }
    }
    if (pick.pick != nullptr) {
        pick.pick->Retain();
    }
}

void ReleaseValues(ValuePick<ISettingValue*> const& pick) noexcept
{
    for (ISettingValue* value : pick.values) {
        if (value != nullptr) {
            value->Release();
        }
    }
    if (pick.pick != nullptr) {
        pick.pick->Release();
    }
}

ASettingValuePickAuto::ASettingValuePickAuto() = default;

ASettingValuePickAuto::ASettingValuePickAuto(ValuePick<ISettingValue*>& pick, bool retain) : pick_(pick), owns_(retain)
{
    if (retain) {
        RetainValues(pick_);
    }
}

// The copy owns its references even when `other` only borrows.
ASettingValuePickAuto::ASettingValuePickAuto(ASettingValuePickAuto& other) : pick_(other.pick_), owns_(true)
{
    RetainValues(pick_);
}

ASettingValuePickAuto& ASettingValuePickAuto::operator=(ASettingValuePickAuto& other)
{
    // Retain the new content before letting go of the old, so that
    // assigning a holder to itself (or to one sharing values) is safe.
    ValuePick<ISettingValue*> copy = other.pick_;
    RetainValues(copy);
    LetGo();
    pick_ = std::move(copy);
    owns_ = true;
    return *this;
}

ASettingValuePickAuto::~ASettingValuePickAuto()
{
    LetGo();
}

// Leaves the holder empty, so a second call releases nothing. The flag is not changed; callers
// that refill the holder set it.
void ASettingValuePickAuto::LetGo() noexcept
{
    if (owns_) {
        ReleaseValues(pick_);
    }
    pick_.values.clear();
    pick_.pick = nullptr;
}

void ASettingValuePickAuto::Reset(ValuePick<ISettingValue*>& pick, bool retain)
{
    // Copied first because `pick` may be this holder's own content, reached through Get, which
    // LetGo clears.
    ValuePick<ISettingValue*> copy = pick;
    if (retain) {
        RetainValues(copy);
    }
    LetGo();
    pick_ = std::move(copy);
    owns_ = retain;
}

ValuePick<ISettingValue*> ASettingValuePickAuto::Release()
{
    ValuePick<ISettingValue*> handed = std::move(pick_);
    // Moving a raw pointer does not clear it, so without this the destructor would release the
    // pick already handed out.
    pick_ = ValuePick<ISettingValue*>();
    owns_ = true;
    return handed;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
