/*
 * Writes setting values into a dictionary under string keys. Each keyed method fetches the
 * dictionary through Target, which throws if there is none, converts the value where the
 * dictionary cannot take it directly, stores it and reports kSettingValueCodeDone. Lists are built
 * completely as arrays before they are stored, so a failure halfway leaves the key as it was. The
 * methods without a key store nothing and report kSettingValueCodeWrongType.
 */
#include "storage/ADictionaryValueCoder.h"

#include <trvutils/AArray.h>
#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// CFNumberCreate reads the value through an untyped pointer, so the number type must match T in
// size and kind; the two callers pair int with the 32-bit integer type and double with the double
// type.
template <class T>
int EncodeNumberList(ADictionary* dictionary, AQVString const& key, std::vector<T> const& values, CFNumberType type)
{
    AArray array(static_cast<unsigned long long>(values.size()));
    for (T const& value : values) {
        TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, type, &value));
        if (number.get() == nullptr) {
            throw std::bad_alloc();
        }
        array.Append(number.get());
    }
    dictionary->SetData(key, array);
    return kSettingValueCodeDone;
}

}  // namespace

// A null dictionary is accepted here and shows only at the first keyed call.
ADictionaryValueCoder::ADictionaryValueCoder(ADictionary* dictionary) : dictionary_(dictionary) {}

ADictionary* ADictionaryValueCoder::Target() const
{
    if (dictionary_ == nullptr) {
        throw AQVNotReadyException();  // as a wrapper without a dictionary does
    }
    return dictionary_;
}

ADictionaryValueCoder::~ADictionaryValueCoder() = default;

int ADictionaryValueCoder::EncodeBool(AQVString const& key, bool value)
{
    Target()->SetData(key, value);
    return kSettingValueCodeDone;
}

int ADictionaryValueCoder::EncodeInteger(AQVString const& key, int value)
{
    Target()->SetData(key, value);
    return kSettingValueCodeDone;
}

int ADictionaryValueCoder::EncodeDouble(AQVString const& key, double value)
{
    Target()->SetData(key, value);
    return kSettingValueCodeDone;
}

int ADictionaryValueCoder::EncodeString(AQVString const& key, AQVString const& value)
{
    Target()->SetData(key, value);
    return kSettingValueCodeDone;
}

int ADictionaryValueCoder::EncodeData(AQVString const& key, ABuffer const& value)
{
    // CFDataCreate copies the bytes, so the buffer need not outlive the call.
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, value.data(), static_cast<CFIndex>(value.size())));
    if (data.get() == nullptr) {
        throw std::bad_alloc();
    }
    Target()->SetData(key, data.get());
    return kSettingValueCodeDone;
}

int ADictionaryValueCoder::EncodeStringList(AQVString const& key, std::vector<AQVString> const& value)
{
    AArray array(static_cast<unsigned long long>(value.size()));
    for (AQVString const& text : value) {
        array.Append(text.GetCFString());
    }
    Target()->SetData(key, array);
    return kSettingValueCodeDone;
}

int ADictionaryValueCoder::EncodeIntegerList(AQVString const& key, std::vector<int> const& value)
{
    // Target is evaluated before any number is made, so a missing dictionary is reported even for
    // an empty list.
    return EncodeNumberList(Target(), key, value, kCFNumberSInt32Type);
}

int ADictionaryValueCoder::EncodeDoubleList(AQVString const& key, std::vector<double> const& value)
{
    return EncodeNumberList(Target(), key, value, kCFNumberDoubleType);
}

int ADictionaryValueCoder::EncodeURLText(AQVString const& key, AQVString const& value)
{
    // URL text is stored as a plain string, so nothing in the dictionary tells the two apart.
    ISettingValueCoder& coder = *this;
    return coder.EncodeString(key, value);
}

// A dictionary holds only keyed attributes.
int ADictionaryValueCoder::EncodeBool(bool)
{
    // Target is not consulted, so even without a dictionary this returns the code and does not
    // throw.
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeInteger(int)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeDouble(double)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeString(AQVString const&)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeData(ABuffer const&)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeStringList(std::vector<AQVString> const&)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeIntegerList(std::vector<int> const&)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeDoubleList(std::vector<double> const&)
{
    return kSettingValueCodeWrongType;
}
int ADictionaryValueCoder::EncodeURLText(AQVString const&)
{
    return kSettingValueCodeWrongType;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
