/*
 * Tests whether a setting value matches a stored reference, by typed value, by name or by one
 * attribute. The factory functions create the matching comparator, and its call operator then
 * takes one value at a time. A null value does not match in any of them, and the typed ones also
 * reject a value whose getter answers false.
 */
#include <jobsettings/SettingValueComparatorFactory.h>

#include <jobsettings/ISettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISettingValueComparator::~ISettingValueComparator() = default;

namespace {

// The string attribute `key`, or the empty text when the value lacks it.
AQVString StringAttributeOrEmpty(ISettingValue const* value, char const* key)
{
    AQVString text;
    if (!value->GetStringAttribute(AQVString(key), text)) {
        // Clears whatever a failing getter may have left in the text.
        text = AQVString();
    }
    return text;
}

}  // namespace

bool ASettingValueIntCmp::operator()(ISettingValue const* value) const
{
    long long number = 0;
    // The getter's answer must be checked before the number is used; otherwise a value without an
    // integer would match a reference of 0 through the initial 0.
    return value != nullptr && value->GetIntegerValue(number) && number == reference_;
}

bool ASettingValueBoolCmp::operator()(ISettingValue const* value) const
{
    bool flag = false;
    // As with integers, the initial false must not count as a match when the value has no boolean.
    return value != nullptr && value->GetBooleanValue(flag) && flag == reference_;
}

bool ASettingValueFloatCmp::operator()(ISettingValue const* value) const
{
    double number = 0;
    // Compares exactly, with no tolerance: a value computed as 0.1 + 0.2 does not match a
    // reference of 0.3.
    return value != nullptr && value->GetDoubleValue(number) && number == reference_;
}

bool ASettingValueStringCmp::operator()(ISettingValue const* value) const
{
    AQVString text;
    return value != nullptr && value->GetStringValue(text) && text == reference_;
}

bool ASettingValueUserNameCmp::operator()(ISettingValue const* value) const
{
    return value != nullptr && value->GetUserName() == reference_;
}

bool ASettingValueCodeNameCmp::operator()(ISettingValue const* value) const
{
    return value != nullptr && value->GetCodeName() == reference_;
}

bool AProfileIDCmp::operator()(ISettingValue const* value) const
{
    long long id = 0;
    // Reads the attribute "ID" and not the integer value, so a value without that attribute does
    // not match, even for reference 0.
    return value != nullptr && value->GetIntegerAttribute(AQVString("ID"), id) && id == reference_;
}

bool APaperTypeIDCmp::operator()(ISettingValue const* value) const
{
    // A value without "DeviceID" counts as having an empty one, so an empty reference matches it.
    // This differs from the profile comparator, where a missing attribute is no match.
    return value != nullptr && StringAttributeOrEmpty(value, "DeviceID") == reference_;
}

bool APPDNamePaperSizeCmp::operator()(ISettingValue const* value) const
{
    // Treats a missing "PPD-name" as empty too, so an empty reference finds the values that have
    // none.
    return value != nullptr && StringAttributeOrEmpty(value, "PPD-name") == reference_;
}

// Like the other functions below, returns a newly allocated comparator that the caller takes over.
ISettingValueComparator* SettingValueComparatorFactory::CreateIntCmp(long long n)
{
    return new ASettingValueIntCmp(n);
}

ISettingValueComparator* SettingValueComparatorFactory::CreateBoolCmp(bool b)
{
    return new ASettingValueBoolCmp(b);
}

ISettingValueComparator* SettingValueComparatorFactory::CreateFloatCmp(double x)
{
    return new ASettingValueFloatCmp(x);
}

ISettingValueComparator* SettingValueComparatorFactory::CreateStringCmp(AQVString const& s)
{
    return new ASettingValueStringCmp(s);
}

ISettingValueComparator* SettingValueComparatorFactory::CreateUserNameCmp(AQVString const& s)
{
    return new ASettingValueUserNameCmp(s);
}

ISettingValueComparator* SettingValueComparatorFactory::CreateCodeNameCmp(AQVString const& s)
{
    return new ASettingValueCodeNameCmp(s);
}

ISettingValueComparator* SettingValueComparatorFactory::CreateProfileIDCmp(long long id)
{
    return new AProfileIDCmp(id);
}

ISettingValueComparator* SettingValueComparatorFactory::CreatePaperTypeIDCmp(AQVString const& s)
{
    return new APaperTypeIDCmp(s);
}

ISettingValueComparator* SettingValueComparatorFactory::CreatePPDNamePaperSizeCmp(AQVString const& s)
{
    return new APPDNamePaperSizeCmp(s);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
