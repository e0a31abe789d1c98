/*
 * Turns Core Foundation items held in a dictionary into C++ values and reports the outcome as a
 * kSettingValueCode number. A keyed decode goes through DecodeItem, which checks that the key
 * exists, fetches the raw item and passes it to a converter for the wanted kind. The converters
 * test the item's CF type first and accept a few related types, such as text where a number is
 * wanted. Exceptions of the AQVException family become result codes on this path. The forms
 * without a key refuse at once and leave their argument alone.
 */
#include "storage/ADictionaryValueDecoder.h"

#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>

#include "values/BooleanTables.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>

#include <cstring>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// The null test must come first, because CFGetTypeID may not be called with a null reference.
bool IsA(void const* item, CFTypeID type)
{
    return item != nullptr && CFGetTypeID(item) == type;
}

// The text of a number or boolean, as "%@" formats it.
AQVString Describe(void const* item)
{
    return AQVString("%@").FormatWithArguments(nullptr, item);
}

// Text is copied as it is, while numbers and booleans are accepted through their printed form.
// Other types, such as arrays or data, return false and leave the output untouched.
bool ReadString(void const* item, AQVString& out)
{
    if (IsA(item, CFStringGetTypeID())) {
        out = AQVString(static_cast<CFStringRef>(item));
        return true;
    }
    if (IsA(item, CFNumberGetTypeID()) || IsA(item, CFBooleanGetTypeID())) {
        out = Describe(item);
        return true;
    }
    return false;
}

// A number of the stored type, or a text read as one.
template <class Stored, class T, class FromText>
bool ReadNumber(void const* item, T& out, CFNumberType type, FromText fromText)
{
    // The CF type constant and Stored must describe the same width, since CFNumberGetValue writes
    // straight into the local. The local then converts to T on assignment.
    if (IsA(item, CFNumberGetTypeID())) {
        Stored number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(item), type, &number);
        out = number;
        return true;
    }
    // Text counts as read whatever it holds. CFStringGetIntValue gives 0 for "abc", so the caller
    // sees success with 0, just as for a stored 0.
    if (IsA(item, CFStringGetTypeID())) {
        out = fromText(static_cast<CFStringRef>(item));
        return true;
    }
    return false;
}

bool ReadInteger(void const* item, int& out)
{
    return ReadNumber<SInt32>(item, out, kCFNumberSInt32Type, CFStringGetIntValue);
}

bool ReadDouble(void const* item, double& out)
{
    return ReadNumber<double>(item, out, kCFNumberDoubleType, CFStringGetDoubleValue);
}

// All or nothing: the output changes only when every item converted.
template <class T, class Read>
int ReadList(void const* item, std::vector<T>& out, Read read)
{
    // Items are read with the same function as single values, so mixed arrays can pass. With
    // ReadInteger, [1, "2"] gives {1, 2}, but [1, true] is the wrong type, because a CFBoolean is
    // not a CFNumber, and the caller's list stays as it was.
    if (!IsA(item, CFArrayGetTypeID())) {
        return kSettingValueCodeWrongType;
    }
    auto const array = static_cast<CFArrayRef>(item);
    CFIndex const count = CFArrayGetCount(array);
    std::vector<T> list;
    list.reserve(static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i) {
        T element{};
        if (!read(CFArrayGetValueAtIndex(array, i), element)) {
            return kSettingValueCodeWrongType;
        }
        list.push_back(element);
    }
    // The swap comes after the last conversion, which is what keeps a half-read list away from the
    // caller. An empty array also gets here and empties the output.
    out.swap(list);
    return kSettingValueCodeDone;
}

}  // namespace

ADictionaryValueDecoder::ADictionaryValueDecoder(ADictionary const* dictionary) : dictionary_(dictionary) {}

ADictionaryValueDecoder::~ADictionaryValueDecoder() = default;

bool ADictionaryValueDecoder::ContainsKey(AQVString const& key) const
{
    // A missing dictionary counts as one without keys. DecodeItem relies on this answer before it
    // uses the pointer, so this test also guards its access.
    if (dictionary_ == nullptr) {
        return false;
    }
    try {
        return dictionary_->ContainsKey(key);
    } catch (AQVException const&) {
        return false;
    }
}

template <class Convert>
int ADictionaryValueDecoder::DecodeItem(AQVString const& key, Convert convert) const
{
    // The key test runs through the interface and gives absent keys their own code, so a caller
    // can tell "not stored" from "stored in another form".
    ISettingValueDecoder const& decoder = *this;
    if (!decoder.ContainsKey(key)) {
        return kSettingValueCodeNotPresent;
    }
    try {
        // The item is only lent to the converter; nothing here releases it. The converter's own
        // code is returned unchanged, and only an AQVException from the fetch or the conversion
        // becomes a failure code.
        void const* item = nullptr;
        dictionary_->GetDataAsCFType(key, &item);
        return convert(item);
    } catch (AQVException const&) {
        return kSettingValueCodeFailure;
    }
}

int ADictionaryValueDecoder::DecodeBool(AQVString const& key, bool& value) const
{
    // Accepts a CFBoolean directly and looks numbers and texts up in the tables from
    // BooleanTables.h. The lookup runs before the assignment, so a value the table does not know
    // leaves the caller's bool unchanged. The inner catch turns that miss into the wrong-type code
    // at the end; without it the exception would leave the converter and that code would not be
    // returned.
    return DecodeItem(key, [&value](void const* item) {
        try {
            if (IsA(item, CFBooleanGetTypeID())) {
                value = CFBooleanGetValue(static_cast<CFBooleanRef>(item)) != 0;
                return static_cast<int>(kSettingValueCodeDone);
            }
            std::size_t count = 0;
            if (IsA(item, CFNumberGetTypeID())) {
                SInt32 number = 0;
                CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt32Type, &number);
                BooleanNumberEntry const* table = GetBooleanNumberTable(count);
                value = LookupInTable(table, count, number);
                return static_cast<int>(kSettingValueCodeDone);
            }
            if (IsA(item, CFStringGetTypeID())) {
                BooleanTextEntry const* table = GetBooleanTextTable(count);
                value = LookupInTable(table, count, static_cast<CFStringRef>(item));
                return static_cast<int>(kSettingValueCodeDone);
            }
        } catch (AQVNotFoundException const&) {
        }
        return static_cast<int>(kSettingValueCodeWrongType);
    });
}

int ADictionaryValueDecoder::DecodeInteger(AQVString const& key, int& value) const
{
    return DecodeItem(key, [&value](void const* item) {
        return static_cast<int>(ReadInteger(item, value) ? kSettingValueCodeDone : kSettingValueCodeWrongType);
    });
}

int ADictionaryValueDecoder::DecodeDouble(AQVString const& key, double& value) const
{
    return DecodeItem(key, [&value](void const* item) {
        return static_cast<int>(ReadDouble(item, value) ? kSettingValueCodeDone : kSettingValueCodeWrongType);
    });
}

int ADictionaryValueDecoder::DecodeString(AQVString const& key, AQVString& value) const
{
    return DecodeItem(key, [&value](void const* item) {
        return static_cast<int>(ReadString(item, value) ? kSettingValueCodeDone : kSettingValueCodeWrongType);
    });
}

int ADictionaryValueDecoder::DecodeData(AQVString const& key, ABuffer& value) const
{
    // Only CFData is accepted here; unlike the number and text readers, this one converts no other
    // type.
    return DecodeItem(key, [&value](void const* item) {
        if (!IsA(item, CFDataGetTypeID())) {
            return static_cast<int>(kSettingValueCodeWrongType);
        }
        auto const data = static_cast<CFDataRef>(item);
        auto const length = static_cast<std::size_t>(CFDataGetLength(data));
        value.resize(length, false);
        value.MakeUnique();  // never write into storage another buffer shares
        // An empty CFData may have no byte pointer, and memcpy must not be given a null pointer
        // even for zero bytes. The buffer has already been resized to 0 by then, so old contents
        // do not survive.
        if (length != 0) {
            std::memcpy(value.data(), CFDataGetBytePtr(data), length);
        }
        return static_cast<int>(kSettingValueCodeDone);
    });
}

int ADictionaryValueDecoder::DecodeStringList(AQVString const& key, std::vector<AQVString>& value) const
{
    return DecodeItem(key, [&value](void const* item) { return ReadList(item, value, ReadString); });
}

int ADictionaryValueDecoder::DecodeIntegerList(AQVString const& key, std::vector<int>& value) const
{
    return DecodeItem(key, [&value](void const* item) { return ReadList(item, value, ReadInteger); });
}

int ADictionaryValueDecoder::DecodeDoubleList(AQVString const& key, std::vector<double>& value) const
{
    return DecodeItem(key, [&value](void const* item) { return ReadList(item, value, ReadDouble); });
}

int ADictionaryValueDecoder::DecodeURLText(AQVString const& key, AQVString& value) const
{
    // URL text shares the rules of DecodeString, so a stored number or boolean is accepted as text
    // here too. The text is not checked to be a URL.
    ISettingValueDecoder const& decoder = *this;
    return decoder.DecodeString(key, value);
}

// A dictionary holds only keyed attributes.
int ADictionaryValueDecoder::DecodeBool(bool&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeInteger(int&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeDouble(double&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeString(AQVString&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeData(ABuffer&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeStringList(std::vector<AQVString>&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeIntegerList(std::vector<int>&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeDoubleList(std::vector<double>&) const
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueDecoder::DecodeURLText(AQVString&) const
{
    return kSettingValueCodeWrongType;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
