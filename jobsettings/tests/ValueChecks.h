// Reading setting values in tests: owned values and typed attributes.
#ifndef JOBSETTINGS_TESTS_VALUECHECKS_H
#define JOBSETTINGS_TESTS_VALUECHECKS_H

#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ADictionary.h>
#include <testsupport/QVText.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <string>

namespace test_support {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

using Owned = ASharedObjectPtr<trv::ISettingValue>;

// Adopts a value the caller received from a Create function.
inline Owned Adopt(trv::ISettingValue* value)
{
    // False makes the pointer take over the reference the caller already holds instead of adding
    // one of its own.
    return Owned(value, false);
}

using testsupport::Text;

// A new value of that class with that code name (count 1), or null.
inline trv::ISettingValue* Named(char const* className, char const* codeName)
{
    trv::ADictionary attributes;
    attributes.SetData(trv::AQVString("CodeName"), trv::AQVString(codeName));
    return trv::SettingValueFactory::CreateWithAttributes(trv::AQVString(className), attributes);
}

// A missing attribute is recorded as a failure that names the key, and the test goes on. The check
// is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. v
// must not be null.
inline std::string StrAttr(trv::ISettingValue const* v, char const* key)
{
    trv::AQVString out("<none>");
    EXPECT_TRUE(v->GetStringAttribute(trv::AQVString(key), out)) << key;
    return Text(out);
}

inline long long IntAttr(trv::ISettingValue const* v, char const* key)
{
    // A marker, so that a value the call never wrote stands out in the caller's own comparison.
    long long out = -999;
    EXPECT_TRUE(v->GetIntegerAttribute(trv::AQVString(key), out)) << key;
    return out;
}

inline bool BoolAttr(trv::ISettingValue const* v, char const* key)
{
    // A missing attribute also returns false, so only the recorded failure tells it from a stored
    // false.
    bool out = false;
    EXPECT_TRUE(v->GetBoolAttribute(trv::AQVString(key), out)) << key;
    return out;
}

inline double DoubleAttr(trv::ISettingValue const* v, char const* key)
{
    double out = -999;
    EXPECT_TRUE(v->GetDoubleAttribute(trv::AQVString(key), out)) << key;
    return out;
}

inline PMRect RectAttr(trv::ISettingValue const* v, char const* key)
{
    PMRect out{-999, -999, -999, -999};
    EXPECT_TRUE(v->GetRectAttribute(trv::AQVString(key), out)) << key;
    return out;
}

}  // namespace test_support

// These two operators stand outside test_support because gtest finds them by the namespace of
// PMRect, the global one. The sides are compared exactly, without a tolerance.
inline bool operator==(PMRect const& a, PMRect const& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

inline std::ostream& operator<<(std::ostream& out, PMRect const& r)
{
    return out << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

#endif
