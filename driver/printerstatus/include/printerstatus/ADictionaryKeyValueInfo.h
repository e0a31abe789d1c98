// ADictionaryKeyValueInfo: a key-value source over one dictionary.
#ifndef STATUS_ADICTIONARYKEYVALUEINFO_H
#define STATUS_ADICTIONARYKEYVALUEINFO_H

#include <printerstatus/IKeyValueInfo.h>

// Pairs enter through Merge, are looked up by key, and stay until Update empties the dictionary,
// so a caller that wants to keep them must not call Update.
class ADictionaryKeyValueInfo : public IMutableKeyValueInfo {
public:
    ADictionaryKeyValueInfo() = default;

    bool ContainsKey(trvutils::AQVString const& key) override;
    // Borrowed from the dictionary: retain the value to use it past the next Merge or Update.
    CFTypeRef GetValue(trvutils::AQVString const& key) override;
    void Merge(trvutils::ADictionary const& values) override;
    // Forgets every value.
    void Update() override;

private:
    trvutils::ADictionary values_;
};

#endif
