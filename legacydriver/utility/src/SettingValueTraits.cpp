/*
 * Compares setting values and carries them between the C++ type, a Core Foundation object, display
 * or code text, and a printer database node. One set of static functions is written for each value
 * type, by hand or through macros that are undefined after their last use. Paper and profile
 * values are built by the engine's factory, while numbers, flags and enumerators are converted
 * directly. On reading from Core Foundation, a false result reports an inexact number, and an
 * engine value that cannot be made is an exception. The enumerated functions at the end do the
 * same work for values made of a code name, a user name and an identifier.
 */
#include <legacyutility/SettingValueTraits.h>

#include <printerdb/AAttribVal.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/AAttributeValueDecoder.h>

#include <jobsettings/SettingValueFactory.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>

#include <cstdio>

namespace classic {

using trvutils::SettingValueFactory;

namespace {

// The string order shared by the string traits and by the custom order of paper sizes and paper
// sources. Equality below uses the same comparison with the same options, so two strings that are
// Same are never Less either way round.
bool Less(AQVString const& a, AQVString const& b)
{
    return a.Compare(b, 0) == kCFCompareLessThan;
}
bool Same(AQVString const& a, AQVString const& b)
{
    return a.Compare(b, 0) == kCFCompareEqualTo;
}

// A 32-bit signed number of a description node.
std::int32_t NodeInt32(AAttribute& node)
{
    // The cast cuts the node's number to 32 bits before a caller widens or narrows it again. A
    // traits type wider than that, such as long where it has 64 bits, still receives only a 32-bit
    // signed value from the database.
    return static_cast<std::int32_t>(node.GetValue(true).GetInteger());
}

// Ends by throwing on every path. Being noreturn, it lets a function that must answer a string
// consist of this call alone, with no return statement after it.
[[noreturn]] void NoTextForm(char const* typeName)
{
    std::string const message = std::string("Unspecified string representation of type: ") + typeName;
    throw AQVBadParameterException(message.c_str(), 0, nullptr);
}

// Looks the text up by position and does not search the enumerator field of the records, so the
// rows of a table must stand in the order of their numbers, starting at 0. With the four
// orientation rows, 2 gives "ReversePortrait", while 4 and -1 give an empty string and no
// exception.
AQVString TableText(EnumStringRecord const* table, std::size_t count, std::int32_t value)
{
    if (value < 0 || static_cast<std::size_t>(value) >= count)
        return AQVString();
    // The text comes from a string literal in the table, so it stays in place for the whole run of
    // the program.
    return AQVString(table[value].text, AQVString::GetDefaultEncoding(), kQVStringCategoryImmutable);
}

// An engine value of `className` made from its Core Foundation form, or from
// a description node.
template <class T>
bool FromEngineCF(T& value, CFTypeRef object, AQVString const& className)
{
    // The factory picks the engine class by its name, so className must belong to the T that wraps
    // the result. The pointer keeps the engine object alive until T has been built from it.
    ASharedObjectPtr<ISettingValue> made(SettingValueFactory::CreateFromCFRepresentation(className, object), false);
    // A form the factory cannot read ends in an exception, so this function never answers false.
    // The caller's value is assigned only after this test and keeps its old content when the test
    // fails.
    if (!made)
        throw AQVBadParameterException("Invalid Core Foundation form of a setting value", 0, nullptr);
    value = T(made.Get());
    return true;
}

// A wrapper that holds no engine value gives an empty owner, not an exception. Callers must test
// for that before they put the result into a Core Foundation container.
template <class T>
TRVCFOwner<CFTypeRef> ToEngineCF(T const& value)
{
    if (value.GetValue() == nullptr)
        return TRVCFOwner<CFTypeRef>();
    // The copy arrives with one reference, which the owner takes over, so there is no extra retain
    // here.
    return TRVCFOwner<CFTypeRef>(value.GetValue()->CopyCFRepresentation());
}

// The database counterpart of FromEngineCF: it has the same factory, the same exception for a null
// result and the same late assignment. Only the source differs, a decoder laid over the node.
template <class T>
bool FromEngineNode(T& value, AAttribute& node, std::uint32_t options, AQVString const& className)
{
    // The decoder points at the caller's node and lives on the stack, so both are there for the
    // whole factory call.
    AAttributeValueDecoder decoder(&node, static_cast<std::int32_t>(options));
    ASharedObjectPtr<ISettingValue> made(SettingValueFactory::CreateFromDecoder(className, &decoder), false);
    if (!made)
        throw AQVBadParameterException("Invalid description of a setting value", 0, nullptr);
    value = T(made.Get());
    return true;
}

}  // namespace

// AQVString
bool SettingValueTraits<AQVString>::Equal(AQVString const& a, AQVString const& b)
{
    return Same(a, b);
}
bool SettingValueTraits<AQVString>::Less(AQVString const& a, AQVString const& b)
{
    // The namespace has to be written out. Inside this member a bare Less would find the member
    // itself and call it without end.
    return classic::Less(a, b);
}
bool SettingValueTraits<AQVString>::LessCustom(AQVString const& a, AQVString const& b)
{
    // Strings have no separate custom order; both comparisons give the same answer.
    return classic::Less(a, b);
}
bool SettingValueTraits<AQVString>::FromCF(AQVString& value, CFTypeRef object)
{
    trvutils::FromCFType(object, &value);
    return true;
}
TRVCFOwner<CFTypeRef> SettingValueTraits<AQVString>::ToCF(AQVString const& value)
{
    return trvutils::ToCFType(value);
}
AQVString SettingValueTraits<AQVString>::ToUser(AQVString const& value)
{
    // A string is its own text, so the user form and the code form are the same and nothing is
    // translated.
    return value;
}
AQVString SettingValueTraits<AQVString>::ToCode(AQVString const& value)
{
    return value;
}
bool SettingValueTraits<AQVString>::FromAttribute(AQVString& value, AAttribute& node, std::uint32_t)
{
    value = node.GetValue(true).GetString();
    return true;
}

// The paper and profile descriptions: the engine's values.
#define CLASSIC_DESCRIPTION_TRAITS(T, CLASS_NAME, LESS_CUSTOM)                                                         \
    bool SettingValueTraits<T>::Equal(T const& a, T const& b)                                                          \
    {                                                                                                                  \
        return a == b;                                                                                                 \
    }                                                                                                                  \
    bool SettingValueTraits<T>::Less(T const& a, T const& b)                                                           \
    {                                                                                                                  \
        return a.LessThan(b);                                                                                          \
    }                                                                                                                  \
    bool SettingValueTraits<T>::LessCustom(T const& a, T const& b)                                                     \
    {                                                                                                                  \
        return LESS_CUSTOM;                                                                                            \
    }                                                                                                                  \
    bool SettingValueTraits<T>::FromCF(T& value, CFTypeRef object)                                                     \
    {                                                                                                                  \
        return FromEngineCF(value, object, CLASS_NAME);                                                                \
    }                                                                                                                  \
    TRVCFOwner<CFTypeRef> SettingValueTraits<T>::ToCF(T const& value)                                                  \
    {                                                                                                                  \
        return ToEngineCF(value);                                                                                      \
    }                                                                                                                  \
    AQVString SettingValueTraits<T>::ToUser(T const& value)                                                            \
    {                                                                                                                  \
        return value.GetUserName();                                                                                    \
    }                                                                                                                  \
    AQVString SettingValueTraits<T>::ToCode(T const& value)                                                            \
    {                                                                                                                  \
        return value.GetCodeName();                                                                                    \
    }                                                                                                                  \
    bool SettingValueTraits<T>::FromAttribute(T& value, AAttribute& node, std::uint32_t options)                       \
    {                                                                                                                  \
        return FromEngineNode(value, node, options, CLASS_NAME);                                                       \
    }

// Each use writes all eight functions for one wrapper type. The third argument is an expression
// pasted into LessCustom, so it may use that function's parameter names a and b. Sizes and sources
// are ordered there by name, types and profiles by their own IsLessThan, while Less uses LessThan
// for all four. The string order is again reached as classic::Less, because the bare name would
// mean the member with two T arguments.
CLASSIC_DESCRIPTION_TRAITS(APaperSizeUnique, SettingValueFactory::GetPaperSizeClassName(),
                           classic::Less(a.GetName(), b.GetName()))
CLASSIC_DESCRIPTION_TRAITS(APaperSourceUnique, SettingValueFactory::GetPaperSourceClassName(),
                           classic::Less(a.GetName(), b.GetName()))
CLASSIC_DESCRIPTION_TRAITS(APaperTypeUnique, SettingValueFactory::GetPaperTypeClassName(), a.IsLessThan(b))
CLASSIC_DESCRIPTION_TRAITS(AColorSyncProfileUnique, SettingValueFactory::GetColorSyncProfileClassName(),
                           a.IsLessThan(b))

#undef CLASSIC_DESCRIPTION_TRAITS

// Numbers and enumerators kept as the whole number type WIDE: their order,
// their CF number and their value in the database.
#define CLASSIC_WHOLE_NUMBER_TRAITS(T, WIDE)                                                                           \
    bool SettingValueTraits<T>::Equal(T const& a, T const& b)                                                          \
    {                                                                                                                  \
        return a == b;                                                                                                 \
    }                                                                                                                  \
    bool SettingValueTraits<T>::Less(T const& a, T const& b)                                                           \
    {                                                                                                                  \
        return a < b;                                                                                                  \
    }                                                                                                                  \
    bool SettingValueTraits<T>::LessCustom(T const& a, T const& b)                                                     \
    {                                                                                                                  \
        return a < b;                                                                                                  \
    }                                                                                                                  \
    bool SettingValueTraits<T>::FromCF(T& value, CFTypeRef object)                                                     \
    {                                                                                                                  \
        WIDE number = 0;                                                                                               \
        bool const exact = trvutils::FromCFType(object, &number);                                                      \
        value = static_cast<T>(number);                                                                                \
        return exact;                                                                                                  \
    }                                                                                                                  \
    TRVCFOwner<CFTypeRef> SettingValueTraits<T>::ToCF(T const& value)                                                  \
    {                                                                                                                  \
        return trvutils::ToCFType(static_cast<WIDE>(value));                                                           \
    }                                                                                                                  \
    bool SettingValueTraits<T>::FromAttribute(T& value, AAttribute& node, std::uint32_t)                               \
    {                                                                                                                  \
        value = static_cast<T>(static_cast<WIDE>(NodeInt32(node)));                                                    \
        return true;                                                                                                   \
    }

// Enumerators held as plain 32-bit numbers.
#define CLASSIC_ENUM_TRAITS(T, USER_TEXT)                                                                              \
    CLASSIC_WHOLE_NUMBER_TRAITS(T, int)                                                                                \
    AQVString SettingValueTraits<T>::ToUser(T const& value)                                                            \
    {                                                                                                                  \
        return USER_TEXT;                                                                                              \
    }                                                                                                                  \
    AQVString SettingValueTraits<T>::ToCode(T const& value)                                                            \
    {                                                                                                                  \
        return USER_TEXT;                                                                                              \
    }

CLASSIC_ENUM_TRAITS(DuplexMode, TableText(kDuplexModeStrings, kDuplexModeStringCount, value))
CLASSIC_ENUM_TRAITS(TRVOrientation, TableText(kTRVOrientationStrings, kTRVOrientationStringCount, value))
// The run-time type names of the older library's build, kept as fixed text.
CLASSIC_ENUM_TRAITS(BindingType, ((void)value, NoTextForm("11BindingType"), AQVString()))

#undef CLASSIC_ENUM_TRAITS

// bool
bool SettingValueTraits<bool>::Equal(bool const& a, bool const& b)
{
    return a == b;
}
bool SettingValueTraits<bool>::Less(bool const& a, bool const& b)
{
    // False comes before true: the result is true only for a false and b true, and equal flags are
    // not less in either direction.
    return !a && b;
}
bool SettingValueTraits<bool>::LessCustom(bool const& a, bool const& b)
{
    return !a && b;
}
bool SettingValueTraits<bool>::FromCF(bool& value, CFTypeRef object)
{
    // The converter's answer is passed on, so the caller learns whether the object could be taken
    // as a flag.
    return trvutils::FromCFType(object, &value);
}
TRVCFOwner<CFTypeRef> SettingValueTraits<bool>::ToCF(bool const& value)
{
    return trvutils::ToCFType(value);
}
AQVString SettingValueTraits<bool>::ToUser(bool const& value)
{
    // Both text functions give these same fixed English words, so the user text of a flag is not
    // localised here.
    return AQVString(value ? "True" : "False");
}
AQVString SettingValueTraits<bool>::ToCode(bool const& value)
{
    return AQVString(value ? "True" : "False");
}
bool SettingValueTraits<bool>::FromAttribute(bool& value, AAttribute& node, std::uint32_t)
{
    // The node is read as a flag directly and does not pass through NodeInt32 like the number
    // types.
    value = node.GetValue(true).GetBoolean();
    return true;
}

// short
bool SettingValueTraits<short>::Equal(short const& a, short const& b)
{
    return a == b;
}
bool SettingValueTraits<short>::Less(short const& a, short const& b)
{
    return a < b;
}
bool SettingValueTraits<short>::LessCustom(short const& a, short const& b)
{
    return a < b;
}
bool SettingValueTraits<short>::FromCF(short& value, CFTypeRef object)
{
    return trvutils::FromCFType(object, &value);
}
TRVCFOwner<CFTypeRef> SettingValueTraits<short>::ToCF(short const& value)
{
    return trvutils::ToCFType(value);
}
AQVString SettingValueTraits<short>::ToUser(short const& value)
{
    // The longest text is "-32768", six characters and the terminator, so 16 bytes are enough. The
    // short is promoted to int in the call, which is what %d expects.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return AQVString(text);
}
AQVString SettingValueTraits<short>::ToCode(short const& value)
{
    // Calling ToUser keeps the two texts equal if the format is ever changed.
    return ToUser(value);
}
// Wraps a number that does not fit and does not refuse it: 65537 comes out as 1, and 40000, which
// is 0x9C40, comes out as -25536. The result is always true, so the caller is not told that bits
// were dropped.
bool SettingValueTraits<short>::FromAttribute(short& value, AAttribute& node, std::uint32_t)
{
    // The low 16 bits of the 32-bit number.
    value = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(NodeInt32(node)) & 0xFFFFu));
    return true;
}

// The 32-bit unsigned long
bool SettingValueTraits<QVULong>::Equal(QVULong const& a, QVULong const& b)
{
    return a == b;
}
bool SettingValueTraits<QVULong>::Less(QVULong const& a, QVULong const& b)
{
    return a < b;
}
bool SettingValueTraits<QVULong>::LessCustom(QVULong const& a, QVULong const& b)
{
    return a < b;
}
bool SettingValueTraits<QVULong>::FromCF(QVULong& value, CFTypeRef object)
{
    // The number goes through an unsigned int, the same type ToCF writes. It starts at 0 and is
    // copied to value whatever the converter answers, so a caller must look at the returned flag
    // and not at a change in value.
    unsigned int number = 0;
    bool const exact = trvutils::FromCFType(object, &number);
    value = number;
    return exact;
}
TRVCFOwner<CFTypeRef> SettingValueTraits<QVULong>::ToCF(QVULong const& value)
{
    // The cast fixes the width of the number in its Core Foundation form to that of unsigned int,
    // matching what FromCF reads back.
    return trvutils::ToCFType(static_cast<unsigned int>(value));
}
AQVString SettingValueTraits<QVULong>::ToUser(QVULong const&)
{
    // Asking for the text of this type throws, unlike the other plain numbers, which print their
    // decimal figure. The argument serves only to name the type in the message.
    NoTextForm("m");
}
AQVString SettingValueTraits<QVULong>::ToCode(QVULong const&)
{
    NoTextForm("m");
}
bool SettingValueTraits<QVULong>::FromAttribute(QVULong& value, AAttribute& node, std::uint32_t)
{
    // A negative node number wraps round in the unsigned type, so -1 becomes the largest QVULong.
    value = static_cast<QVULong>(NodeInt32(node));
    return true;
}

// Plain numbers and numbered enumerators: their text is the decimal figure.
#define CLASSIC_NUMBER_TRAITS(T, WIDE)                                                                                 \
    CLASSIC_WHOLE_NUMBER_TRAITS(T, WIDE)                                                                               \
    AQVString SettingValueTraits<T>::ToUser(T const& value)                                                            \
    {                                                                                                                  \
        char text[24];                                                                                                 \
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));                                       \
        return AQVString(text);                                                                                        \
    }                                                                                                                  \
    AQVString SettingValueTraits<T>::ToCode(T const& value)                                                            \
    {                                                                                                                  \
        return ToUser(value);                                                                                          \
    }

// The second argument is the type the number has in its Core Foundation form. The text goes
// through long long, so a single format serves all five types, and 24 bytes hold the longest
// figure, -9223372036854775808, with its 20 characters and the terminator. From a node the number
// first passes NodeInt32, so for unsigned short 65537 becomes 1. FromCF stores the number even
// when it answers false.
CLASSIC_NUMBER_TRAITS(OptimizationOptions, int)
CLASSIC_NUMBER_TRAITS(InkDensityLevel, int)
CLASSIC_NUMBER_TRAITS(int, int)
CLASSIC_NUMBER_TRAITS(unsigned short, unsigned short)
CLASSIC_NUMBER_TRAITS(long, long)

#undef CLASSIC_NUMBER_TRAITS
#undef CLASSIC_WHOLE_NUMBER_TRAITS

namespace enumerated {

namespace {
// These three keys are the form shared by ToCF and FromCF. Changing one makes dictionaries written
// earlier unreadable or incomplete for FromCF.
CFStringRef const kCodeNameKey = CFSTR("CodeName");
CFStringRef const kUserNameKey = CFSTR("UserName");
CFStringRef const kIdentifierKey = CFSTR("Identifier");
}  // namespace

// Only the names count. Two values with the same name are equal even if their user names or
// identifiers differ.
bool NamesEqual(ATamselValueTypeUnique const& a, ATamselValueTypeUnique const& b)
{
    return Same(a.GetName(), b.GetName());
}

// Builds a dictionary of code name, user name and identifier, the form that FromCF below takes
// apart. The identifier is a separate argument and is not read from the value here.
TRVCFOwner<CFTypeRef> ToCF(ATamselValueTypeUnique const& value, std::int32_t identifier)
{
    // The type callbacks make the dictionary retain what is put into it, and the three additions
    // below depend on that.
    TRVCFOwner<CFMutableDictionaryRef> dictionary(
        CFDictionaryCreateMutable(nullptr, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!dictionary)
        throw AQVInternalException("Cannot make the form of an enumerated value", 0, nullptr);
    // ToCFType answers a temporary owner that gives up its reference at the end of the statement.
    // By then the dictionary has retained the object, so it stays alive.
    CFDictionarySetValue(dictionary.get(), kCodeNameKey, trvutils::ToCFType(value.GetCodeName()).get());
    CFDictionarySetValue(dictionary.get(), kUserNameKey, trvutils::ToCFType(value.GetUserName()).get());
    // Stored as an int because FromCF reads the identifier back into an int.
    CFDictionarySetValue(dictionary.get(), kIdentifierKey, trvutils::ToCFType(static_cast<int>(identifier)).get());
    // Two owners will each release this dictionary: the local one and the returned one. Creation
    // gives one reference, this call makes it two, and the local owner's release on return leaves
    // one for the caller. Without it the caller would receive a destroyed object.
    CFRetain(dictionary.get());
    return TRVCFOwner<CFTypeRef>(dictionary.get());
}

// Takes apart the dictionary made by ToCF. The results are written one after the other, so when
// the identifier is refused the two names may already have changed while identifier has not.
void FromCF(CFTypeRef object, AQVString& codeName, AQVString& userName, std::int32_t& identifier)
{
    // Null is tested first because CFGetTypeID must not be given a null object. The type test is
    // what permits the plain cast below.
    if (object == nullptr || CFGetTypeID(object) != CFDictionaryGetTypeID())
        throw AQVBadParameterException("Invalid Core Foundation form of an enumerated value", 0, nullptr);
    auto const dictionary = static_cast<CFDictionaryRef>(object);
    // CFDictionaryGetValue lends its result without a reference, so nothing fetched here is
    // released.
    trvutils::FromCFType(CFDictionaryGetValue(dictionary, kCodeNameKey), &codeName);
    trvutils::FromCFType(CFDictionaryGetValue(dictionary, kUserNameKey), &userName);
    int number = 0;
    CFTypeRef const id = CFDictionaryGetValue(dictionary, kIdentifierKey);
    // A missing identifier and one that does not convert to an int are treated alike, since no
    // default number is assumed.
    if (id == nullptr || !trvutils::FromCFType(id, &number))
        throw AQVBadParameterException("Invalid Core Foundation form of an enumerated value", 0, nullptr);
    identifier = number;
}

// Reads the same three parts from a database node. The caller names the child that holds the
// identifier, so one function serves different kinds of enumerated values.
void FromAttribute(AAttribute& node, char const* identifierKey, std::uint32_t options, AQVString& codeName,
                   AQVString& userName, std::int32_t& identifier)
{
    codeName = node.GetName();
    // The code name must be read first, because it is handed to the user-name lookup as its second
    // argument.
    userName = node.GetChildStringVal(AAttributePath("user-name"), codeName);
    // Here options is passed to the lookup as a number beside the key, not to a decoder as in
    // FromEngineNode. The 64-bit result is cut to 32 bits.
    identifier = static_cast<std::int32_t>(
        node.GetIntegerValForChild(AAttributePath(identifierKey), static_cast<std::int64_t>(options)));
}

}  // namespace enumerated

}  // namespace classic
