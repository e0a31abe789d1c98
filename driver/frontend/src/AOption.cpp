/*
 * Implements the base of the typed option values, each a name, a type and one Core Foundation
 * value. The type table links type codes, marker letters and marker text for both the decoder and
 * the encoder. Create() picks the class for a type, and Decode() on that object then takes the
 * value from a decoder. Operations that only make sense for containers throw here and are
 * overridden by the container classes.
 */
#include <frontend/AOption.h>

#include <trvutils/AQVException.h>

using trvutils::AQVBadParameterException;
using trvutils::AQVNotReadyException;

namespace {

// Each row holds type, letter, container flag and the marker written after a name. The row with
// type -1 ends both lookups, so new types go before it.
OptionTypeInfo const kOptionTypeTable[] = {
    {entString, 's', false, CFSTR("..s.")},    {entNumber, 'n', false, CFSTR("..n.")},
    {entBoolean, 'b', false, CFSTR("..b.")},   {entArray, 'a', true, CFSTR("..a.")},
    {entDictionary, 'd', true, CFSTR("..d.")}, {-1, 0, false, nullptr},
};

[[noreturn]] void ThrowWrongType()
{
    throw AQVBadParameterException("Inapropriate entity type");
}

[[noreturn]] void ThrowNotImplemented()
{
    throw AQVNotReadyException("The method not implemented for the class AOption");
}

[[noreturn]] void ThrowUnsupported()
{
    throw AQVNotReadyException("Unsupported method for the class AOption");
}

}  // namespace

// Returns a row of the static table, which must not be freed, or null for an unknown type,
// including -1 itself.
OptionTypeInfo const* GetOptionTypeInfo(int type)
{
    for (OptionTypeInfo const* row = kOptionTypeTable; row->type != -1; ++row) {
        if (row->type == type)
            return row;
    }
    return nullptr;
}

OptionTypeInfo const* GetOptionTypeInfoByLetter(int letter)
{
    for (OptionTypeInfo const* row = kOptionTypeTable; row->type != -1; ++row) {
        if (row->letter == letter)
            return row;
    }
    return nullptr;
}

// Throws on an unknown type instead of returning null, so a -1 taken from an unrecognised value
// ends here.
INamedEntity* AOption::Create(CFStringRef name, int type)
{
    switch (type) {
    case entString:
        return ASharedObject<AOptionString>::Create(name, type);
    case entNumber:
        return ASharedObject<AOptionNumber>::Create(name, type);
    case entBoolean:
        return ASharedObject<AOptionBoolean>::Create(name, type);
    case entArray:
    case entDictionary:
        return ASharedObject<AOptionContainer>::Create(name, type);
    default:
        throw AQVBadParameterException("Invalid object type");
    }
}

AOption::AOption(CFStringRef name, int type) : name_(name), type_(type) {}

AOption::~AOption()
{
    if (value_ != nullptr)
        CFRelease(value_);
}

// The typed getters return a borrowed reference that lasts only as long as this object keeps the
// value. It is null before a value is set; asking for the wrong type throws.
CFStringRef AOption::GetStringValue()
{
    if (type_ != entString)
        ThrowWrongType();
    return static_cast<CFStringRef>(value_);
}

CFNumberRef AOption::GetNumberValue()
{
    if (type_ != entNumber)
        ThrowWrongType();
    return static_cast<CFNumberRef>(value_);
}

CFBooleanRef AOption::GetBooleanValue()
{
    if (type_ != entBoolean)
        ThrowWrongType();
    return static_cast<CFBooleanRef>(value_);
}

// ProvideArray() is the hook that lets a subclass create the array on first access; the base
// version only checks the type.
CFArrayRef AOption::GetArrayValue()
{
    ProvideArray();
    return static_cast<CFArrayRef>(value_);
}

CFDictionaryRef AOption::GetDictionaryValue()
{
    ProvideDictionary();
    return static_cast<CFDictionaryRef>(value_);
}

void AOption::RemoveChild(INamedEntity*)
{
    ThrowUnsupported();
}

void AOption::AddChild(INamedEntity*)
{
    ThrowUnsupported();
}

INamedEntity* AOption::GetChild(CFStringRef)
{
    ThrowUnsupported();
}

void AOption::Decode(IEntityDecoder&, INamedEntity*)
{
    ThrowNotImplemented();
}

INamedEntity* AOption::CreateChild(CFStringRef, int)
{
    ThrowNotImplemented();
}

void AOption::ProvideArray()
{
    if (type_ != entArray)
        ThrowWrongType();
}

void AOption::ProvideDictionary()
{
    if (type_ != entDictionary)
        ThrowWrongType();
}

// With retain false the object takes over the caller's reference; with true it adds its own.
void AOption::SetValue(CFTypeRef value, bool retain)
{
    // Retaining the new value before releasing the old one keeps it alive when both are the same
    // object.
    if (retain && value != nullptr)
        CFRetain(value);
    CFTypeRef old = value_;
    value_ = value;
    if (old != nullptr)
        CFRelease(old);
}

void AOptionString::Decode(IEntityDecoder& decoder, INamedEntity*)
{
    // The decoder hands over a newly created string, so its reference is adopted without another
    // retain. Numbers work the same way.
    SetValue(decoder.DecodeString(), false);
}

void AOptionNumber::Decode(IEntityDecoder& decoder, INamedEntity*)
{
    SetValue(decoder.DecodeNumber(), false);
}

void AOptionBoolean::Decode(IEntityDecoder& decoder, INamedEntity*)
{
    // DecodeBoolean() returns one of the shared constants, not a new object. The extra retain
    // balances the release done later by SetValue() or the destructor.
    SetValue(decoder.DecodeBoolean(), true);
}
