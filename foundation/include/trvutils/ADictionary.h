// ADictionary: owner of one mutable Core Foundation dictionary keyed by
// strings, with typed reads and writes, merging, deep comparison and
// property-list reading and writing. Copies of the wrapper share the
// dictionary.
#ifndef TRVUTILS_ADICTIONARY_H
#define TRVUTILS_ADICTIONARY_H

#include <trvutils/AArray.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ADictionary {
public:
    // Called once per entry with a string key by ApplyFunction.
    class TRV_EXPORT IDictionaryApplier {
    public:
        virtual ~IDictionaryApplier();
        virtual void Apply(AQVString const& key, void const* value) = 0;

        // The dictionary being applied; null before the first application.
        ADictionary const* GetDictionary() const noexcept { return dictionary_; }
        void ApplyFunction(ADictionary const* dictionary);
        static void SApplierFunction(void const* key, void const* value, void* applier);

    private:
        friend class ADictionary;
        ADictionary const* dictionary_ = nullptr;
    };

    ADictionary();
    ADictionary(ADictionary const& other) noexcept;
    explicit ADictionary(CFMutableDictionaryRef dictionary) noexcept;  // shared
    explicit ADictionary(CFDictionaryRef dictionary);                  // mutable copy
    ~ADictionary();

    ADictionary& operator=(ADictionary const& other) noexcept;
    ADictionary& operator=(CFMutableDictionaryRef dictionary) noexcept;
    ADictionary& operator=(CFDictionaryRef dictionary);

    void Create();
    void Delete() noexcept;
    // Hands the dictionary to the caller, who then owns it.
    CFMutableDictionaryRef Release() noexcept;
    CFDictionaryRef Get() const noexcept { return dictionary_.get(); }
    CFMutableDictionaryRef GetMutable() noexcept { return dictionary_.get(); }

    // Writes. An empty wrapper raises AQVNotReadyException.
    void SetDataAsCFType(AQVString const& key, void const* value);
    void SetDataAsCFType(CFStringRef key, void const* value);
    void SetData(AQVString const& key, CFBooleanRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFNumberRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFDataRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFMutableDataRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFDictionaryRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFMutableDictionaryRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFArrayRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFMutableArrayRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFStringRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, CFMutableStringRef value) { SetDataAsCFType(key, value); }
    void SetData(AQVString const& key, AQVString const& value);
    void SetData(AQVString const& key, AArray const& value);
    void SetData(AQVString const& key, ADictionary const& value);
    void SetData(AQVString const& key, double value);
    void SetData(AQVString const& key, long long value);
    void SetData(AQVString const& key, unsigned long long value);
    void SetData(AQVString const& key, int value);
    void SetData(AQVString const& key, unsigned int value);
    void SetData(AQVString const& key, short value);
    void SetData(AQVString const& key, unsigned short value);
    void SetData(AQVString const& key, signed char value);
    void SetData(AQVString const& key, unsigned char value);
    void SetData(AQVString const& key, bool value);
    // Untyped values go through SetDataAsCFType / GetDataAsCFType; a text
    // must be made an AQVString first.
    void SetData(AQVString const& key, void const* value) = delete;
    void SetData(AQVString const& key, char const* value) = delete;

    // Reads. An absent key raises AQVNotFoundException.
    void GetDataAsCFType(AQVString const& key, void const** value) const;
    void GetData(AQVString const& key, CFBooleanRef* value) const;
    void GetData(AQVString const& key, CFNumberRef* value) const;
    void GetData(AQVString const& key, CFDataRef* value) const;
    void GetData(AQVString const& key, CFMutableDataRef* value) const;
    void GetData(AQVString const& key, CFDictionaryRef* value) const;
    void GetData(AQVString const& key, CFMutableDictionaryRef* value) const;
    void GetData(AQVString const& key, CFArrayRef* value) const;
    void GetData(AQVString const& key, CFMutableArrayRef* value) const;
    // A value that is not a string gives null / the empty string.
    void GetData(AQVString const& key, CFStringRef* value) const;
    void GetData(AQVString const& key, CFMutableStringRef* value) const;
    void GetData(AQVString const& key, AQVString* value) const;
    // Number reads answer whether the conversion was exact; a value that is
    // not a number raises AQVBadParameterException.
    bool GetData(AQVString const& key, double* value) const;
    bool GetData(AQVString const& key, long long* value) const;
    bool GetData(AQVString const& key, unsigned long long* value) const;
    bool GetData(AQVString const& key, int* value) const;
    bool GetData(AQVString const& key, unsigned int* value) const;
    bool GetData(AQVString const& key, short* value) const;
    bool GetData(AQVString const& key, unsigned short* value) const;
    bool GetData(AQVString const& key, signed char* value) const;
    bool GetData(AQVString const& key, unsigned char* value) const;
    // Answers the value; a value that is not a boolean raises AQVBadParameterException.
    bool GetData(AQVString const& key, bool* value) const;
    void GetData(AQVString const& key, AArray* value) const;
    // The wrapper shares the nested dictionary.
    void GetData(AQVString const& key, ADictionary* value) const;
    void GetData(AQVString const& key, void const** value) const = delete;

    bool ContainsKey(AQVString const& key) const;
    void RemoveItem(AQVString const& key);
    void RemoveAllItems();
    unsigned long long GetCount() const;

    // Property lists. GetPropertyList takes 100 (XML) or 200 (binary).
    TRVCFOwner<CFDataRef> GetXML() const;
    TRVCFOwner<CFDataRef> GetPropertyList(long format) const;
    // Replace the held dictionary; data that does not read as a dictionary
    // raises AQVBadParameterException and leaves the held one as it was.
    void FromPropertyList(CFDataRef data);
    void FromXML(CFDataRef data);

    void Merge(ADictionary const& other, bool overwrite);
    void ApplyFunction(IDictionaryApplier& applier) const;

    bool operator==(ADictionary const& other) const;
    bool operator!=(ADictionary const& other) const { return !(*this == other); }
    bool CompareTwoElements(void const* a, void const* b) const;

private:
    CFMutableDictionaryRef Ready() const;
    void const* Lookup(AQVString const& key) const;
    template <class T>
    bool GetNumber(AQVString const& key, T* value) const;
    template <class T>
    void SetNumber(AQVString const& key, T value);

    TRVCFOwner<CFMutableDictionaryRef> dictionary_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
