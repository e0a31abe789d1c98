// The attribute getters and setters of the setting value classes: each class
// lists its fields by attribute name, and a key no row names falls through to
// the base class.
#ifndef JOBSETTINGS_SRC_NAMEDFIELDS_H
#define JOBSETTINGS_SRC_NAMEDFIELDS_H

#include "values/ValueText.h"
#include <trvutils/ADictionary.h>

#include <cstddef>
#include <initializer_list>
#include <type_traits>

namespace com_trv_cups_disc_printer_util_1_0_0 {
namespace value_text {

// A field of a value under the attribute name `key`.
template <class T>
struct NamedField {
    char const* key;
    T* field;
};

// Copies into `out` the field that `key` names; false, with `out` untouched,
// when no row names it.
template <class T>
bool ReadNamed(AQVString const& key, std::initializer_list<NamedField<std::type_identity_t<T> const>> fields, T& out)
{
    for (auto const& row : fields) {
        if (IsKey(key, row.key)) {
            out = *row.field;
            return true;
        }
    }
    return false;
}

// Stores `value` into the field that `key` names; false, with every field
// untouched, when no row names it.
template <class T>
bool WriteNamed(AQVString const& key, std::initializer_list<NamedField<std::type_identity_t<T>>> fields, T const& value)
{
    for (auto const& row : fields) {
        if (IsKey(key, row.key)) {
            *row.field = value;
            return true;
        }
    }
    return false;
}

// A field of a value class under an attribute name, for tables that the
// class's getter and setter of one type share.
template <class Class, class T>
struct MemberField {
    char const* key;
    T Class::*field;
};

template <class Class, class T, std::size_t N>
bool ReadMember(Class const& self, AQVString const& key, MemberField<Class, T> const (&fields)[N], T& out)
{
    for (auto const& row : fields) {
        if (IsKey(key, row.key)) {
            out = self.*row.field;
            return true;
        }
    }
    return false;
}

template <class Class, class T, std::size_t N>
bool WriteMember(Class& self, AQVString const& key, MemberField<Class, T> const (&fields)[N], T const& value)
{
    for (auto const& row : fields) {
        if (IsKey(key, row.key)) {
            self.*row.field = value;
            return true;
        }
    }
    return false;
}

// True when the attributes give neither name ("CodeName", "UserName") but
// every key of the plain value: the value then makes its names from it.
inline bool NamedByValueOnly(ADictionary const& attributes, std::initializer_list<char const*> valueKeys)
{
    if (attributes.ContainsKey(AQVString("CodeName")) || attributes.ContainsKey(AQVString("UserName"))) {
        return false;
    }
    for (char const* key : valueKeys) {
        if (!attributes.ContainsKey(AQVString(key))) {
            return false;
        }
    }
    return true;
}

// Reads the plain value under `key` when the attributes are named by it
// alone (above); false, with `value` untouched, otherwise.
template <class T>
bool ReadValueOnly(ADictionary const& attributes, char const* key, T& value)
{
    if (!NamedByValueOnly(attributes, {key})) {
        return false;
    }
    attributes.GetData(AQVString(key), &value);
    return true;
}

}  // namespace value_text
}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
