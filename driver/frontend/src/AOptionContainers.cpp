/*
 * Stores nested options in mutable Core Foundation arrays and dictionaries. Decode() consumes one
 * key and type from the name, finds or creates the child, and lets the child decode the rest, so
 * nesting becomes recursion. Children are short-lived wrappers: the data lives in the parent's
 * collection, and a wrapper around a nested collection shares it. Collections are created when
 * first needed.
 */
#include <frontend/AOption.h>

#include <trvutils/AQVException.h>

#include <cerrno>
#include <cstdlib>
#include <string>

using trvutils::AQVBadParameterException;
using trvutils::AQVString;

namespace {

// Releases an entity at the end of a scope.
struct EntityHolder {
    INamedEntity* entity;
    ~EntityHolder()
    {
        if (entity != nullptr)
            entity->Release();
    }
};

// Copying the key protects the dictionary from a caller that later changes a mutable string;
// ReleaseKey() drops this copy.
void const* CopyKey(CFAllocatorRef, void const* key)
{
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key));
}

void ReleaseKey(CFAllocatorRef, void const* key)
{
    CFRelease(key);
}

Boolean KeysEqual(void const* a, void const* b)
{
    return a != nullptr && b != nullptr &&
        CFStringCompare(static_cast<CFStringRef>(a), static_cast<CFStringRef>(b), kCFCompareCaseInsensitive) ==
        kCFCompareEqualTo;
}

// Keys that KeysEqual() treats as equal must hash alike, hence the lower-casing: "Duplex" and
// "duplex" get the same hash. The fallback of 0 keeps that rule and merely makes such keys
// collide.
CFHashCode KeyHash(void const* key)
{
    CFMutableStringRef lower = CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(key));
    if (lower == nullptr)
        return 0;
    CFStringLowercase(lower, nullptr);
    CFHashCode hash = CFHash(lower);
    CFRelease(lower);
    return hash;
}

CFDictionaryKeyCallBacks const kCaseInsensitiveKeys = {0, CopyKey, ReleaseKey, nullptr, KeysEqual, KeyHash};

// Maps a stored value back to its option type. Null and other kinds, such as the kCFNull that
// fills array gaps, give -1.
int TypeOfValue(CFTypeRef value)
{
    if (value == nullptr)
        return -1;
    CFTypeID id = CFGetTypeID(value);
    if (id == CFStringGetTypeID())
        return entString;
    if (id == CFNumberGetTypeID())
        return entNumber;
    if (id == CFBooleanGetTypeID())
        return entBoolean;
    if (id == CFArrayGetTypeID())
        return entArray;
    if (id == CFDictionaryGetTypeID())
        return entDictionary;
    return -1;
}

// The element index an array child's name stands for: its leading decimal
// number (0 when it has none).
CFIndex ArrayIndex(CFStringRef name)
{
    std::string text = AQVString(name).GetUTF8String();
    errno = 0;
    long index = std::strtol(text.c_str(), nullptr, 10);
    // The upper bound matters because AddChild() pads the array up to the index, so one large
    // number in a name would otherwise allocate that many entries. "12" and "12abc" both give 12.
    if (errno == ERANGE || index < 0 || index > AOptionCFArray::kMaxIndex)
        throw AQVBadParameterException("Invalid array index");
    return static_cast<CFIndex>(index);
}

}  // namespace

CFMutableDictionaryRef CreateCaseInsensitiveDictionary()
{
    return CFDictionaryCreateMutable(nullptr, 0, &kCaseInsensitiveKeys, &kCFTypeDictionaryValueCallBacks);
}

void AOptionContainer::Decode(IEntityDecoder& decoder, INamedEntity*)
{
    // The key belongs to this method and is released on both paths, also when the type or the
    // nested decoding throws.
    CFStringRef key = decoder.DecodeKey();
    try {
        int type = decoder.DecodeType();
        DecodeChild(decoder, key, type);
    } catch (...) {
        CFRelease(key);
        throw;
    }
    CFRelease(key);
}

INamedEntity* AOptionContainer::CreateChild(CFStringRef name, int type)
{
    return AOption::Create(name, type);
}

// The holder releases the wrapper at the end, whether it was found or created; whatever must last
// has to be in the parent's collection by then.
void AOptionContainer::DecodeChild(IEntityDecoder& decoder, CFStringRef key, int type)
{
    EntityHolder child{GetChild(key)};
    bool const isNew = child.entity == nullptr;
    if (isNew)
        child.entity = CreateChild(key, type);
    if (child.entity == nullptr)
        throw std::bad_alloc();
    // Decoding precedes AddChild() because a new child has no value until then, and AddChild()
    // ignores a child without one.
    child.entity->Decode(decoder, this);
    // A nested collection that GetChild() found is already the parent's own, so entries decoded
    // into it need no second insertion.
    if (isNew)
        AddChild(child.entity);
}

// Nested containers must be the Core Foundation variants too, since the plain AOptionContainer has
// no child storage of its own.
INamedEntity* AOptionCFContainer::CreateChild(CFStringRef name, int type)
{
    if (type == entArray)
        return ASharedObject<AOptionCFArray>::Create(name, type);
    if (type == entDictionary)
        return ASharedObject<AOptionCFDictionary>::Create(name, type);
    return AOption::Create(name, type);
}

// Checks the type first, then creates an empty growable array if there is none. The new reference
// is adopted, so SetValue() gets false.
void AOptionCFContainer::ProvideArray()
{
    AOption::ProvideArray();
    if (value_ == nullptr)
        SetValue(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks), false);
}

void AOptionCFContainer::ProvideDictionary()
{
    AOption::ProvideDictionary();
    if (value_ == nullptr)
        SetValue(CreateCaseInsensitiveDictionary(), false);
}

// Gives a stored value a temporary entity whose class follows from the value's actual type. The
// caller releases it.
INamedEntity* AOptionCFContainer::Wrap(CFStringRef name, CFTypeRef value)
{
    INamedEntity* child = CreateChild(name, TypeOfValue(value));
    if (child != nullptr)
        static_cast<AOption*>(child)->SetValue(value);
    return child;
}

void AOptionCFArray::RemoveChild(INamedEntity* child)
{
    CFIndex index = ArrayIndex(child->GetName());
    auto* array = static_cast<CFMutableArrayRef>(const_cast<void*>(value_));
    // Overwriting with kCFNull instead of deleting keeps the elements behind it at their indexes.
    if (array != nullptr && index < CFArrayGetCount(array))
        CFArraySetValueAtIndex(array, index, kCFNull);
}

void AOptionCFArray::AddChild(INamedEntity* child)
{
    CFIndex index = ArrayIndex(child->GetName());
    // Returning before ProvideArray() means a child without a value does not leave an empty array
    // behind.
    if (child->GetValue() == nullptr)
        return;
    ProvideArray();
    auto* array = static_cast<CFMutableArrayRef>(const_cast<void*>(value_));
    if (index < CFArrayGetCount(array)) {
        CFArraySetValueAtIndex(array, index, child->GetValue());
        return;
    }
    // Fills the gap so the value lands on its index: for index 3 in an array of one element, nulls
    // go to 1 and 2 and the value to 3.
    while (CFArrayGetCount(array) < index)
        CFArrayAppendValue(array, kCFNull);
    CFArrayAppendValue(array, child->GetValue());
}

INamedEntity* AOptionCFArray::GetChild(CFStringRef name)
{
    CFIndex index = ArrayIndex(name);
    auto array = static_cast<CFArrayRef>(value_);
    if (array == nullptr || index >= CFArrayGetCount(array))
        return nullptr;
    return Wrap(name, CFArrayGetValueAtIndex(array, index));
}

void AOptionCFDictionary::RemoveChild(INamedEntity* child)
{
    if (value_ != nullptr)
        CFDictionaryRemoveValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(value_)), child->GetName());
}

void AOptionCFDictionary::AddChild(INamedEntity* child)
{
    if (child->GetValue() == nullptr)
        return;
    ProvideDictionary();
    // Replaces the value if the key exists in any letter case. The dictionary retains it, so the
    // wrapper may be released afterwards.
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(value_)), child->GetName(),
                         child->GetValue());
}

INamedEntity* AOptionCFDictionary::GetChild(CFStringRef name)
{
    if (value_ == nullptr)
        return nullptr;
    CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(value_), name);
    if (value == nullptr)
        return nullptr;
    return Wrap(name, value);
}
