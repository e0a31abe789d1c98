/*
 * Keeps status values in a dictionary that Merge adds to and Update empties, so whatever should
 * outlast an Update has to be merged again.
 */
#include <printerstatus/ADictionaryKeyValueInfo.h>

#include <CoreFoundation/CoreFoundation.h>

using trvutils::ADictionary;
using trvutils::AQVString;

bool ADictionaryKeyValueInfo::ContainsKey(AQVString const& key)
{
    return values_.ContainsKey(key);
}

CFTypeRef ADictionaryKeyValueInfo::GetValue(AQVString const& key)
{
    // Starts null so that a key the lookup leaves unset gives null.
    void const* value = nullptr;
    values_.GetDataAsCFType(key, &value);
    return value;
}

namespace {

class AMergeApplier : public ADictionary::IDictionaryApplier {
public:
    explicit AMergeApplier(ADictionary& target) : target_(target) {}

    void Apply(AQVString const& key, void const* value) override
    {
        // Skipping null and kCFNull keeps the older value: merging kCFNull over a stored 5 leaves
        // 5.
        if (value != nullptr && value != kCFNull)
            target_.SetDataAsCFType(key, value);
    }

private:
    ADictionary& target_;
};

}  // namespace

void ADictionaryKeyValueInfo::Merge(ADictionary const& values)
{
    if (values.Get() == nullptr)
        return;
    AMergeApplier applier(values_);
    values.ApplyFunction(applier);
}

void ADictionaryKeyValueInfo::Update()
{
    values_ = ADictionary();
}
