// The comparator family: each comparator holds one reference value and
// matches the setting values that answer the same (exact comparison).
#ifndef JOBSETTINGS_SETTINGVALUECOMPARATORFACTORY_H
#define JOBSETTINGS_SETTINGVALUECOMPARATORFACTORY_H

#include <jobsettings/ISettingValueComparator.h>
#include <trvutils/AQVString.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Matches values whose GetIntegerValue equals the reference.
class TRV_EXPORT ASettingValueIntCmp : public ISettingValueComparator {
public:
    explicit ASettingValueIntCmp(long long reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    long long reference_;
};

class TRV_EXPORT ASettingValueBoolCmp : public ISettingValueComparator {
public:
    explicit ASettingValueBoolCmp(bool reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    bool reference_;
};

// No value class answers GetDoubleValue, so this matches nothing.
class TRV_EXPORT ASettingValueFloatCmp : public ISettingValueComparator {
public:
    explicit ASettingValueFloatCmp(double reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    double reference_;
};

class TRV_EXPORT ASettingValueStringCmp : public ISettingValueComparator {
public:
    explicit ASettingValueStringCmp(AQVString const& reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    AQVString reference_;
};

class TRV_EXPORT ASettingValueUserNameCmp : public ISettingValueComparator {
public:
    explicit ASettingValueUserNameCmp(AQVString const& reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    AQVString reference_;
};

class TRV_EXPORT ASettingValueCodeNameCmp : public ISettingValueComparator {
public:
    explicit ASettingValueCodeNameCmp(AQVString const& reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    AQVString reference_;
};

// Matches colour profiles whose integer attribute "ID" equals the reference.
class TRV_EXPORT AProfileIDCmp : public ISettingValueComparator {
public:
    explicit AProfileIDCmp(long long reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    long long reference_;
};

// Matches values whose "DeviceID" equals the reference; a value without the
// attribute counts as having an empty one.
class TRV_EXPORT APaperTypeIDCmp : public ISettingValueComparator {
public:
    explicit APaperTypeIDCmp(AQVString const& reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    AQVString reference_;
};

// The same with the attribute "PPD-name".
class TRV_EXPORT APPDNamePaperSizeCmp : public ISettingValueComparator {
public:
    explicit APPDNamePaperSizeCmp(AQVString const& reference) : reference_(reference) {}
    bool operator()(ISettingValue const* value) const override;

private:
    AQVString reference_;
};

class TRV_EXPORT SettingValueComparatorFactory {
public:
    static ISettingValueComparator* CreateIntCmp(long long n);
    static ISettingValueComparator* CreateBoolCmp(bool b);
    static ISettingValueComparator* CreateFloatCmp(double x);
    static ISettingValueComparator* CreateStringCmp(AQVString const& s);
    static ISettingValueComparator* CreateUserNameCmp(AQVString const& s);
    static ISettingValueComparator* CreateCodeNameCmp(AQVString const& s);
    static ISettingValueComparator* CreateProfileIDCmp(long long id);
    static ISettingValueComparator* CreatePaperTypeIDCmp(AQVString const& s);
    static ISettingValueComparator* CreatePPDNamePaperSizeCmp(AQVString const& s);
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
