/*
 * Lets containers and algorithms retain, release, compare and order setting values by content
 * instead of by address. For raw pointers, null equals only null and sorts before any value; two
 * real values are handed to IsEqual or IsLessThan.
 */
#include <jobsettings/SettingValueFunctors.h>

#include <jobsettings/ISettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

void ASettingValueRetain::operator()(ISettingValue* value) const
{
    if (value != nullptr) {
        value->Retain();
    }
}

void ASettingValueRelease::operator()(ISettingValue* value) const
{
    if (value != nullptr) {
        value->Release();
    }
}

bool ASettingValueEqual::operator()(ISettingValue const* a, ISettingValue const* b) const
{
    // The same address, or null twice, is equal without asking the value.
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return a->IsEqual(b);
}

bool ASettingValueLessThan::operator()(ISettingValue const* a, ISettingValue const* b) const
{
    // Two nulls give false, as a strict ordering requires.
    if (a == nullptr) {
        return b != nullptr;
    }
    if (b == nullptr) {
        return false;
    }
    return a->IsLessThan(b);
}

bool operator==(ASharedObjectPtr<ISettingValue> const& a, ASharedObjectPtr<ISettingValue> const& b)
{
    if (a.Get() == nullptr) {
        return b.Get() == nullptr;
    }
    // When only `b` is null, IsEqual receives that null and decides; operator< likewise leaves it
    // to IsLessThan.
    return a->IsEqual(b.Get());
}

bool operator!=(ASharedObjectPtr<ISettingValue> const& a, ASharedObjectPtr<ISettingValue> const& b)
{
    return !(a == b);
}

bool operator<(ASharedObjectPtr<ISettingValue> const& a, ASharedObjectPtr<ISettingValue> const& b)
{
    if (a.Get() == nullptr) {
        return b.Get() != nullptr;
    }
    return a->IsLessThan(b.Get());
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
