// How each value type of a setting value compares, orders and converts: the
// rules behind the held value objects of Variant.h.
#ifndef LEGACYUTILITY_SETTINGVALUETRAITS_H
#define LEGACYUTILITY_SETTINGVALUETRAITS_H

#include <legacyutility/AEnumeratedValueType.h>
#include <legacyutility/ATamselValueTypeUnique.h>
#include <legacyutility/ClassicTypes.h>
#include <legacyutility/SettingEnums.h>

#include <CoreFoundation/CFBase.h>

#include <cstdint>

class AAttribute;

namespace classic {

// Left undefined on purpose of the design: Impl in Variant.h calls these functions for its T, so a
// type without a specialisation below fails to compile instead of getting default rules. To add a
// value type, give it a specialisation here first.
template <class T>
struct SettingValueTraits;

// Every trait offers: Equal, Less (natural order), LessCustom, FromCF,
// ToCF, ToUser, ToCode, FromAttribute.
#define CLASSIC_DECLARE_TRAITS(T)                                                                                      \
    template <>                                                                                                        \
    struct SettingValueTraits<T> {                                                                                     \
        static bool Equal(T const& a, T const& b);                                                                     \
        static bool Less(T const& a, T const& b);                                                                      \
        static bool LessCustom(T const& a, T const& b);                                                                \
        static bool FromCF(T& value, CFTypeRef object);                                                                \
        static TRVCFOwner<CFTypeRef> ToCF(T const& value);                                                             \
        static AQVString ToUser(T const& value);                                                                       \
        static AQVString ToCode(T const& value);                                                                       \
        static bool FromAttribute(T& value, AAttribute& node, std::uint32_t options);                                  \
    }

// The macro only declares the functions, so each type listed needs its own definitions outside the
// class. A type may appear once: an alias of a listed type would define the same specialisation
// twice.
CLASSIC_DECLARE_TRAITS(AQVString);
CLASSIC_DECLARE_TRAITS(APaperSizeUnique);
CLASSIC_DECLARE_TRAITS(APaperSourceUnique);
CLASSIC_DECLARE_TRAITS(APaperTypeUnique);
CLASSIC_DECLARE_TRAITS(AColorSyncProfileUnique);
// The enumerations are types apart from int and from one another. A value holding DuplexMode 2
// therefore raises when compared with one holding int 2, and variant_cast<int> refuses it.
CLASSIC_DECLARE_TRAITS(DuplexMode);
CLASSIC_DECLARE_TRAITS(TRVOrientation);
CLASSIC_DECLARE_TRAITS(BindingType);
CLASSIC_DECLARE_TRAITS(bool);
CLASSIC_DECLARE_TRAITS(short);
CLASSIC_DECLARE_TRAITS(QVULong);
CLASSIC_DECLARE_TRAITS(OptimizationOptions);
CLASSIC_DECLARE_TRAITS(InkDensityLevel);
CLASSIC_DECLARE_TRAITS(int);
CLASSIC_DECLARE_TRAITS(unsigned short);
CLASSIC_DECLARE_TRAITS(long);

#undef CLASSIC_DECLARE_TRAITS

// The parts of enumerated values that do not depend on E.
namespace enumerated {
bool NamesEqual(ATamselValueTypeUnique const& a, ATamselValueTypeUnique const& b);
// The identifier travels as a separate argument because the base class reference carries no E; the
// caller reads it from the full type.
TRVCFOwner<CFTypeRef> ToCF(ATamselValueTypeUnique const& value, std::int32_t identifier);
// Reads what ToCF wrote; raises AQVBadParameterException for anything else.
void FromCF(CFTypeRef object, AQVString& codeName, AQVString& userName, std::int32_t& identifier);
// The node's name and "user-name"; the identifier is the integer child
// `identifierKey` when the node has it, else `options`.
void FromAttribute(AAttribute& node, char const* identifierKey, std::uint32_t options, AQVString& codeName,
                   AQVString& userName, std::int32_t& identifier);
}  // namespace enumerated

// The description child that holds an enumerated value's enumerator.
template <class E>
char const* EnumeratedIdentifierKey();
// The general template has no body, so each E that is read from a description needs a
// specialisation like these. They are inline because a full specialisation in a header would
// otherwise be defined once per including source.
template <>
inline char const* EnumeratedIdentifierKey<PrintQualityMode>()
{
    return "QVQualityMode";
}
template <>
inline char const* EnumeratedIdentifierKey<ColorOptions>()
{
    return "value";
}
template <>
inline char const* EnumeratedIdentifierKey<InstalledPensType>()
{
    return "value";
}

// Covers every AEnumeratedValueType<E> at once. The work that does not depend on E goes to the
// enumerated functions; only the identifier key and the final construction of T are specific to
// it.
template <class E>
struct SettingValueTraits<AEnumeratedValueType<E>> {
    using T = AEnumeratedValueType<E>;
    static bool Equal(T const& a, T const& b) { return a == b; }
    static bool Less(T const& a, T const& b) { return a.GetIdentifier() < b.GetIdentifier(); }
    // Values with equal names count as equivalent here even when their identifiers differ. With
    // identifiers 2 and 5 and equal names, Less(2, 5) is true, while LessCustom is false in both
    // directions.
    static bool LessCustom(T const& a, T const& b)
    {
        if (a.GetIdentifier() == b.GetIdentifier() || enumerated::NamesEqual(a, b))
            return false;
        return a.GetIdentifier() < b.GetIdentifier();
    }
    // Failure shows as an exception, not as false. The parts are read into locals and `value` is
    // assigned last, so an object that enumerated::FromCF refuses leaves the old value in place.
    static bool FromCF(T& value, CFTypeRef object)
    {
        AQVString codeName, userName;
        std::int32_t identifier = 0;
        enumerated::FromCF(object, codeName, userName, identifier);
        value = T(codeName, userName, identifier);
        return true;
    }
    static TRVCFOwner<CFTypeRef> ToCF(T const& value) { return enumerated::ToCF(value, value.GetIdentifier()); }
    static AQVString ToUser(T const& value) { return value.GetUserName(); }
    static AQVString ToCode(T const& value) { return value.GetCodeName(); }
    // `options` serves as the identifier when the node has no child under E's key. As in FromCF,
    // `value` changes only after the whole node has been read.
    static bool FromAttribute(T& value, AAttribute& node, std::uint32_t options)
    {
        AQVString codeName, userName;
        std::int32_t identifier = 0;
        enumerated::FromAttribute(node, EnumeratedIdentifierKey<E>(), options, codeName, userName, identifier);
        value = T(codeName, userName, identifier);
        return true;
    }
};

}  // namespace classic

#endif
