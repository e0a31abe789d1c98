/*
 * Wraps a mutable Core Foundation dictionary and gives it typed reads and writes keyed by
 * AQVString. The typed setters turn their value into a CF object and end in one checked store,
 * while the typed getters start from one lookup that throws when the key is absent. Most getters
 * then check the CF type of what they found before converting it. The other operations reach the
 * dictionary through a check that throws when the wrapper holds none. Objects read as raw CF
 * references are lent, so they live only as long as something retains them.
 */
#include <trvutils/ADictionary.h>

#include "CFNumberConvert.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFString.h>

#include <new>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

CFMutableDictionaryRef CreateMutable()
{
    // Capacity 0 sets no limit on the number of entries. With these callbacks the dictionary
    // retains keys and values and compares keys by content, but does not copy them, so a mutable
    // string used as a key must not change while it is in here.
    CFMutableDictionaryRef created =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (created == nullptr)
        throw std::bad_alloc();
    return created;
}

CFMutableDictionaryRef MutableCopy(CFDictionaryRef dictionary)
{
    // The copy is shallow: it has its own table of entries, but the values are the same objects as
    // in the source.
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, dictionary);
    if (copy == nullptr)
        throw std::bad_alloc();
    return copy;
}

}  // namespace

// --- construction and ownership ---------------------------------------------

ADictionary::ADictionary()
{
    Create();
}

ADictionary::ADictionary(ADictionary const& other) noexcept : dictionary_(other.dictionary_) {}

// A mutable dictionary is taken as it is, so writes through this wrapper change the caller's
// object. The overload for CFDictionaryRef makes a copy instead, so the static type of the
// argument decides which of the two happens.
ADictionary::ADictionary(CFMutableDictionaryRef dictionary) noexcept
    : dictionary_(TRVCFOwner<CFMutableDictionaryRef>::Retained(dictionary))
{
}

ADictionary::ADictionary(CFDictionaryRef dictionary)
{
    if (dictionary != nullptr)
        dictionary_.reset(MutableCopy(dictionary));
}

ADictionary::~ADictionary() = default;

ADictionary& ADictionary::operator=(ADictionary const& other) noexcept
{
    dictionary_ = other.dictionary_;
    return *this;
}

ADictionary& ADictionary::operator=(CFMutableDictionaryRef dictionary) noexcept
{
    dictionary_ = TRVCFOwner<CFMutableDictionaryRef>::Retained(dictionary);
    return *this;
}

ADictionary& ADictionary::operator=(CFDictionaryRef dictionary)
{
    // MutableCopy runs before reset, so if it throws, the old dictionary is still in place.
    dictionary_.reset(dictionary == nullptr ? nullptr : MutableCopy(dictionary));
    return *this;
}

void ADictionary::Create()
{
    dictionary_.reset(CreateMutable());
}

void ADictionary::Delete() noexcept
{
    dictionary_.reset();
}

CFMutableDictionaryRef ADictionary::Release() noexcept
{
    return dictionary_.release();
}

// Gate for the operations that need a dictionary: the result is never null. Lookup does its own
// check and throws a different type, which matters to callers that catch by type.
CFMutableDictionaryRef ADictionary::Ready() const
{
    if (dictionary_.get() == nullptr)
        throw AQVNotReadyException();
    return dictionary_.get();
}

// --- writes -----------------------------------------------------------------

void ADictionary::SetDataAsCFType(AQVString const& key, void const* value)
{
    SetDataAsCFType(key.GetCFString(), value);
}

void ADictionary::SetDataAsCFType(CFStringRef key, void const* value)
{
    // The check for a dictionary comes before the one for the arguments, so with both missing the
    // caller gets AQVNotReadyException. CF collections with these callbacks cannot hold null,
    // hence the second check.
    CFMutableDictionaryRef dictionary = Ready();
    if (key == nullptr || value == nullptr)
        throw AQVBadParameterException();
    CFDictionarySetValue(dictionary, key, value);
}

void ADictionary::SetData(AQVString const& key, AQVString const& value)
{
    SetDataAsCFType(key, value.GetCFString());
}

void ADictionary::SetData(AQVString const& key, AArray const& value)
{
    SetDataAsCFType(key, value.Get());
}

// The nested dictionary is retained, not copied: a later change to that object shows up here too.
// A value without a dictionary is refused as a bad parameter.
void ADictionary::SetData(AQVString const& key, ADictionary const& value)
{
    SetDataAsCFType(key, value.Get());
}

template <class T>
void ADictionary::SetNumber(AQVString const& key, T value)
{
    // Called only for its exception: without it, a value that yields no CFNumber would hide that
    // there is no dictionary. In that case nothing is written and an earlier value under the key
    // stays.
    Ready();
    TRVCFOwner<CFNumberRef> number(CreateCFNumber(value));
    if (number.get() != nullptr)
        SetDataAsCFType(key, number.get());
}

void ADictionary::SetData(AQVString const& key, double value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, long long value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, unsigned long long value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, int value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, unsigned int value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, short value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, unsigned short value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, signed char value)
{
    SetNumber(key, value);
}
void ADictionary::SetData(AQVString const& key, unsigned char value)
{
    SetNumber(key, value);
}

// Stored as a CFBoolean, which is a different CF type from CFNumber. A flag written here is
// therefore refused by the numeric getters, and a number is refused by the bool getter.
void ADictionary::SetData(AQVString const& key, bool value)
{
    SetDataAsCFType(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

// --- reads ------------------------------------------------------------------

void const* ADictionary::Lookup(AQVString const& key) const
{
    if (dictionary_.get() == nullptr)
        throw AQVInternalException();
    // The IfPresent call tells an absent key from a present one by its result, not by the pointer.
    // The value comes back without a retain.
    void const* value = nullptr;
    if (!CFDictionaryGetValueIfPresent(dictionary_.get(), key.GetCFString(), &value))
        throw AQVNotFoundException();
    return value;
}

void ADictionary::GetDataAsCFType(AQVString const& key, void const** value) const
{
    *value = Lookup(key);
}

// Defines a getter that lends the stored object with a plain cast. The type is not checked, so the
// caller has to know what is stored under the key.
#define TRV_LEND_AS(Ref)                                                                                               \
    void ADictionary::GetData(AQVString const& key, Ref* value) const                                                  \
    {                                                                                                                  \
        *value = (Ref)(Lookup(key));                                                                                   \
    }

TRV_LEND_AS(CFBooleanRef)
TRV_LEND_AS(CFNumberRef)
TRV_LEND_AS(CFDataRef)
TRV_LEND_AS(CFMutableDataRef)
TRV_LEND_AS(CFDictionaryRef)
TRV_LEND_AS(CFMutableDictionaryRef)
TRV_LEND_AS(CFArrayRef)
TRV_LEND_AS(CFMutableArrayRef)

#undef TRV_LEND_AS

void ADictionary::GetData(AQVString const& key, CFStringRef* value) const
{
    // A value of another type gives null here instead of an exception; only an absent key or a
    // missing dictionary throws.
    void const* found = Lookup(key);
    *value = CFGetTypeID(found) == CFStringGetTypeID() ? static_cast<CFStringRef>(found) : nullptr;
}

void ADictionary::GetData(AQVString const& key, CFMutableStringRef* value) const
{
    CFStringRef string = nullptr;
    GetData(key, &string);
    *value = const_cast<CFMutableStringRef>(string);
}

void ADictionary::GetData(AQVString const& key, AQVString* value) const
{
    CFStringRef string = nullptr;
    // For a value that is no string this yields null, and AQVString turns null into the empty
    // string.
    GetData(key, &string);
    *value = AQVString(string);
}

template <class T>
bool ADictionary::GetNumber(AQVString const& key, T* value) const
{
    void const* found = Lookup(key);
    // The type is checked before the cast because ReadCFNumber takes a CFNumberRef. The bool
    // returned is its result, whereas a wrong type or an absent key throws.
    if (CFGetTypeID(found) != CFNumberGetTypeID())
        throw AQVBadParameterException();
    return ReadCFNumber(static_cast<CFNumberRef>(found), value);
}

bool ADictionary::GetData(AQVString const& key, double* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, long long* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, unsigned long long* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, int* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, unsigned int* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, short* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, unsigned short* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, signed char* value) const
{
    return GetNumber(key, value);
}
bool ADictionary::GetData(AQVString const& key, unsigned char* value) const
{
    return GetNumber(key, value);
}

bool ADictionary::GetData(AQVString const& key, bool* value) const
{
    void const* found = Lookup(key);
    if (CFGetTypeID(found) != CFBooleanGetTypeID())
        throw AQVBadParameterException();
    *value = CFBooleanGetValue(static_cast<CFBooleanRef>(found));
    // Returns the value itself, not a success flag: false means that a false is stored, since
    // failures throw.
    return *value;
}

void ADictionary::GetData(AQVString const& key, AArray* value) const
{
    void const* found = Lookup(key);
    if (CFGetTypeID(found) != CFArrayGetTypeID())
        throw AQVBadParameterException();
    *value = static_cast<CFArrayRef>(found);
}

void ADictionary::GetData(AQVString const& key, ADictionary* value) const
{
    // After the type check the const_cast selects the assignment that retains without copying, so
    // the caller's wrapper refers to the nested dictionary itself, not to a copy.
    void const* found = Lookup(key);
    if (CFGetTypeID(found) != CFDictionaryGetTypeID())
        throw AQVBadParameterException();
    *value = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(found));
}

bool ADictionary::ContainsKey(AQVString const& key) const
{
    return CFDictionaryContainsKey(Ready(), key.GetCFString());
}

// Removing a key that is not there does nothing; only a missing dictionary throws.
void ADictionary::RemoveItem(AQVString const& key)
{
    CFDictionaryRemoveValue(Ready(), key.GetCFString());
}

void ADictionary::RemoveAllItems()
{
    CFDictionaryRemoveAllValues(Ready());
}

unsigned long long ADictionary::GetCount() const
{
    return static_cast<unsigned long long>(CFDictionaryGetCount(Ready()));
}

// --- whole-dictionary operations ----------------------------------------------

void ADictionary::Merge(ADictionary const& other, bool overwrite)
{
    // Adds the entries of the other dictionary to this one, sharing the value objects. With {A:1,
    // B:2} here and {B:3, C:4} there, overwrite gives {A:1, B:3, C:4}; without it B keeps 2.
    CFMutableDictionaryRef dictionary = Ready();
    CFDictionaryRef source = other.Get();
    if (source == nullptr || source == dictionary)
        return;
    CFIndex const count = CFDictionaryGetCount(source);
    if (count == 0)
        return;
    // Both arrays are allocated before the first write, so running out of memory here leaves the
    // dictionary unchanged. The pointers in them are borrowed from the source.
    std::vector<void const*> keys(static_cast<std::size_t>(count));
    std::vector<void const*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(source, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        // CFDictionarySetValue replaces an existing entry, while CFDictionaryAddValue leaves it
        // alone.
        if (overwrite)
            CFDictionarySetValue(dictionary, keys[i], values[i]);
        else
            CFDictionaryAddValue(dictionary, keys[i], values[i]);
    }
}

ADictionary::IDictionaryApplier::~IDictionaryApplier() = default;

void ADictionary::IDictionaryApplier::ApplyFunction(ADictionary const* dictionary)
{
    if (dictionary != nullptr)
        dictionary->ApplyFunction(*this);
}

// C callback that CFDictionaryApplyFunction calls for each entry; the context pointer carries the
// applier. Entries whose key is no string are skipped, because Apply takes its key as an
// AQVString.
void ADictionary::IDictionaryApplier::SApplierFunction(void const* key, void const* value, void* applier)
{
    if (applier == nullptr || key == nullptr || CFGetTypeID(key) != CFStringGetTypeID())
        return;
    static_cast<IDictionaryApplier*>(applier)->Apply(AQVString(static_cast<CFStringRef>(key)), value);
}

void ADictionary::ApplyFunction(IDictionaryApplier& applier) const
{
    // Checked first, so that a missing dictionary throws before the applier is touched. Apply must
    // not add or remove entries of this dictionary while the walk is running.
    CFMutableDictionaryRef dictionary = Ready();
    applier.dictionary_ = this;
    CFDictionaryApplyFunction(dictionary, &IDictionaryApplier::SApplierFunction, &applier);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
