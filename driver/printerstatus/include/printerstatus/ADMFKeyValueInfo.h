// ADMFKeyValueInfo: status keys answered by the device-management plug-in's
// status engine. Each key is asked of the engine at most once between two
// updates (the answer, or its absence, is cached), and the last values
// known stay readable after the engine stops answering a key. It has no
// lock of its own: its owner's status mutex serialises every use.
#ifndef STATUS_ADMFKEYVALUEINFO_H
#define STATUS_ADMFKEYVALUEINFO_H

#include <printerstatus/ADictionaryKeyValueInfo.h>

#include <dmfaccessor/DMFAccessorProcs.h>

#include <trvutils/ABundle.h>

#include <memory>

class ADMFAccessorBundle;
class IPrinterInformation;

class ADMFKeyValueInfo : public IMutableKeyValueInfo {
public:
    // Asks the plug-in of the bundle for a status engine for the device
    // with the model's status template; empty dictionaries go as null. A
    // failure leaves the source without an engine.
    ADMFKeyValueInfo(trvutils::AQVString const& deviceURI, IPrinterInformation* printerInfo,
                     trvutils::ADictionary const& job, trvutils::ADictionary const& options,
                     trvutils::ABundle const& bundle);
    ~ADMFKeyValueInfo() override;
    ADMFKeyValueInfo(ADMFKeyValueInfo const&) = delete;
    ADMFKeyValueInfo& operator=(ADMFKeyValueInfo const&) = delete;

    bool ContainsKey(trvutils::AQVString const& key) override;
    CFTypeRef GetValue(trvutils::AQVString const& key) override;
    // Into the last known values.
    void Merge(trvutils::ADictionary const& values) override;
    // Lets the engine refresh, keeps what was asked as the last known
    // values and forgets the cache.
    void Update() override;

    // Whether a status engine exists.
    bool IsValid() const { return engine_ != nullptr; }
    // The engine's value of the key (borrowed, cached until the next
    // update), or null.
    CFTypeRef CopyFromEngine(trvutils::AQVString const& key);

private:
    trvutils::ADictionary cache_;
    std::unique_ptr<ADMFAccessorBundle> plugin_;
    DMObjectRef engine_ = nullptr;
    ADictionaryKeyValueInfo lastKnown_;
};

#endif
