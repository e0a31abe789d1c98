/*
 * Answers status lookups from a DMF status engine, with values from earlier rounds behind it. A
 * lookup asks the engine once per key and caches the answer until Update; when the engine has
 * nothing, the last known value is given. The constructor makes the engine, and without one
 * lookups see only merged values.
 */
#include <printerstatus/ADMFKeyValueInfo.h>

#include <printerinfo/IPrinterInformation.h>

#include <dmf/ADMFAccessorBundle.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CoreFoundation.h>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

CFDictionaryRef NullWhenEmpty(ADictionary const& dictionary)
{
    CFDictionaryRef const d = dictionary.Get();
    return d != nullptr && CFDictionaryGetCount(d) > 0 ? d : nullptr;
}

}  // namespace

ADMFKeyValueInfo::ADMFKeyValueInfo(AQVString const& deviceURI, IPrinterInformation* printerInfo, ADictionary const& job,
                                   ADictionary const& options, trvutils::ABundle const& bundle)
    : plugin_(std::make_unique<ADMFAccessorBundle>(bundle))
{
    // A failure in here leaves the object usable without an engine, while one from making the
    // plug-in in the initializer passes to the caller.
    try {
        ADictionary statusTemplate;
        if (printerInfo != nullptr)
            printerInfo->GetDMFStatusConfigurationTemplate(statusTemplate);
        engine_ = plugin_->DMCreateStatusEngine(deviceURI.GetCFString(), statusTemplate.Get(), NullWhenEmpty(job),
                                                NullWhenEmpty(options));
    } catch (trvutils::AQVException const&) {
        engine_ = nullptr;
    }
}

ADMFKeyValueInfo::~ADMFKeyValueInfo()
{
    try {
        plugin_->DMEngineRelease(engine_);
    } catch (trvutils::AQVException const&) {
    }
}

CFTypeRef ADMFKeyValueInfo::CopyFromEngine(AQVString const& key)
{
    if (engine_ == nullptr)
        return nullptr;
    void const* cached = nullptr;
    if (CFDictionaryGetValueIfPresent(cache_.Get(), key.GetCFString(), &cached))
        return cached == kCFNull ? nullptr : cached;
    TRVCFOwner<CFTypeRef> const value(plugin_->DMStatusEngineCopyValue(engine_, key.GetCFString()));
    // A miss is cached as kCFNull, so the engine is not asked again for that key before the next
    // Update.
    cache_.SetDataAsCFType(key, value.get() != nullptr ? value.get() : kCFNull);
    return value.get();  // the cache keeps it alive
}

bool ADMFKeyValueInfo::ContainsKey(AQVString const& key)
{
    return CopyFromEngine(key) != nullptr || lastKnown_.ContainsKey(key);
}

CFTypeRef ADMFKeyValueInfo::GetValue(AQVString const& key)
{
    CFTypeRef const value = CopyFromEngine(key);
    return value != nullptr ? value : lastKnown_.GetValue(key);
}

void ADMFKeyValueInfo::Merge(ADictionary const& values)
{
    lastKnown_.Merge(values);
}

void ADMFKeyValueInfo::Update()
{
    if (engine_ == nullptr)
        return;
    plugin_->DMStatusEngineUpdate(engine_);
    // Must come before the cache is emptied: a key read as 5 still gives 5 if the updated engine
    // no longer has it.
    lastKnown_.Merge(cache_);
    cache_ = ADictionary();
}
