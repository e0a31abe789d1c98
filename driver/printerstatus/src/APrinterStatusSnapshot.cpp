/*
 * Gives typed reads of a key-value source while holding its lock. The constructor locks and the
 * destructor unlocks, so updates made under the same lock on other threads cannot pull borrowed
 * values away in between. A read fetches the raw CFTypeRef, then Convert turns it into the asked
 * type; array reads first find the dictionary at an index. Reading without a source, from a
 * wrongly shaped array or for a missing item key raises.
 */
#include <printerstatus/APrinterStatusSnapshot.h>

#include <trvutils/AArray.h>
#include <trvutils/AQVException.h>
#include <trvutils/CFConversion.h>

#include <CoreFoundation/CoreFoundation.h>

using trvutils::AArray;
using trvutils::ADictionary;
using trvutils::AQVString;

APrinterStatusSnapshot::APrinterStatusSnapshot(IKeyValueInfo* source, trvutils::ILockable* lock)
    : source_(source), lock_(lock)
{
    // Waits without limit; with a null lock the reads go unguarded.
    if (lock_ != nullptr)
        lock_->Lock(trvutils::ILockable::kWaitForever);
}

// A copy takes the lock again for itself, so copying on the holding thread needs a lock that can
// be taken twice; the copy's destructor undoes its own.
APrinterStatusSnapshot::APrinterStatusSnapshot(APrinterStatusSnapshot const& other)
    : APrinterStatusSnapshot(other.source_, other.lock_)
{
}

APrinterStatusSnapshot::~APrinterStatusSnapshot()
{
    if (lock_ != nullptr)
        lock_->Unlock();
}

bool APrinterStatusSnapshot::AttributeExists(AQVString const& key) const
{
    return source_ != nullptr && source_->ContainsKey(key);
}

namespace {

CFTypeRef Read(IKeyValueInfo* source, AQVString const& key)
{
    if (source == nullptr)
        throw trvutils::AQVNotFoundException("Status has no source");
    return source->GetValue(key);
}

// Has no general definition: a type without a specialization below compiles in the templates but
// fails to link.
template <class T>
T Convert(CFTypeRef value);

template <>
AQVString Convert<AQVString>(CFTypeRef value)
{
    // Null is tested first because CFGetTypeID must not be given null. A value of another type
    // raises rather than giving an empty string.
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        throw trvutils::AQVBadParameterException("Status value is not a string");
    AQVString out;
    trvutils::FromCFType(value, &out);
    return out;
}

template <>
bool Convert<bool>(CFTypeRef value)
{
    bool out = false;
    return trvutils::FromCFType(value, &out);
}

template <>
unsigned int Convert<unsigned int>(CFTypeRef value)
{
    unsigned int out = 0;
    trvutils::FromCFType(value, &out);
    return out;
}

template <>
int Convert<int>(CFTypeRef value)
{
    // The start value is what the caller gets when FromCFType stores nothing.
    int out = 0;
    trvutils::FromCFType(value, &out);
    return out;
}

template <>
ADictionary Convert<ADictionary>(CFTypeRef value)
{
    ADictionary out;
    trvutils::FromCFType(value, &out);
    return out;
}

template <>
AArray Convert<AArray>(CFTypeRef value)
{
    AArray out;
    trvutils::FromCFType(value, &out);
    return out;
}

// The dictionary at an index of the array under the key (borrowed).
CFDictionaryRef ArrayItem(IKeyValueInfo* source, AQVString const& key, std::size_t index)
{
    CFTypeRef const array = Read(source, key);
    if (array == nullptr || CFGetTypeID(array) != CFArrayGetTypeID())
        throw trvutils::AQVBadParameterException("Status value is not an array");
    auto const items = static_cast<CFArrayRef>(array);
    // The index is unsigned, so only the upper end needs a test: with 3 items, 2 passes and 3
    // raises.
    if (index >= static_cast<std::size_t>(CFArrayGetCount(items)))
        throw trvutils::AQVBadParameterException("Status array index out of range");
    CFTypeRef const item = CFArrayGetValueAtIndex(items, static_cast<CFIndex>(index));
    if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID())
        throw trvutils::AQVBadParameterException("Status array item is not a dictionary");
    return static_cast<CFDictionaryRef>(item);
}

}  // namespace

template <class T>
T APrinterStatusSnapshot::GetValueForKey(AQVString const& key) const
{
    return Convert<T>(Read(source_, key));
}

template <class T>
T APrinterStatusSnapshot::TryGetValueForKey(AQVString const& key, T const& fallback) const
{
    // The fallback covers just an absent key or source. A key that is there goes through Convert,
    // so a number read as a string still raises.
    return AttributeExists(key) ? GetValueForKey<T>(key) : fallback;
}

std::size_t APrinterStatusSnapshot::GetArraySize(AQVString const& key) const
{
    CFTypeRef const array = Read(source_, key);
    // A null value raises rather than counting as size 0, so callers that allow for an absent key
    // ask AttributeExists first.
    if (array == nullptr || CFGetTypeID(array) != CFArrayGetTypeID())
        throw trvutils::AQVBadParameterException("Status value is not an array");
    return static_cast<std::size_t>(CFArrayGetCount(static_cast<CFArrayRef>(array)));
}

bool APrinterStatusSnapshot::ArrayItemContainsKey(AQVString const& key, std::size_t index,
                                                  AQVString const& subKey) const
{
    return CFDictionaryContainsKey(ArrayItem(source_, key, index), subKey.GetCFString());
}

template <class T>
T APrinterStatusSnapshot::GetArrayValueForKey(AQVString const& key, std::size_t index, AQVString const& subKey) const
{
    void const* value = nullptr;
    // A missing sub-key raises, so a caller that can do without it has to catch or ask
    // ArrayItemContainsKey.
    if (!CFDictionaryGetValueIfPresent(ArrayItem(source_, key, index), subKey.GetCFString(), &value))
        throw trvutils::AQVNotFoundException("Status array item has no such key");
    return Convert<T>(value);
}

// The template bodies live in this file, so other files can use just the types instantiated here;
// a new one needs its own line, and a Convert specialization if there is none.
template AQVString APrinterStatusSnapshot::GetValueForKey<AQVString>(AQVString const&) const;
template bool APrinterStatusSnapshot::GetValueForKey<bool>(AQVString const&) const;
template unsigned int APrinterStatusSnapshot::GetValueForKey<unsigned int>(AQVString const&) const;
template ADictionary APrinterStatusSnapshot::GetValueForKey<ADictionary>(AQVString const&) const;
template AArray APrinterStatusSnapshot::GetValueForKey<AArray>(AQVString const&) const;
template AQVString APrinterStatusSnapshot::TryGetValueForKey<AQVString>(AQVString const&, AQVString const&) const;
template bool APrinterStatusSnapshot::TryGetValueForKey<bool>(AQVString const&, bool const&) const;
template int APrinterStatusSnapshot::GetArrayValueForKey<int>(AQVString const&, std::size_t, AQVString const&) const;
template AQVString APrinterStatusSnapshot::GetArrayValueForKey<AQVString>(AQVString const&, std::size_t,
                                                                          AQVString const&) const;
