// A scripted status engine behind the test plug-in, a connection over the
// test bundle, and the shipped model's printer information.
#ifndef PRINTERSTATUS_TESTS_FAKESTATUSENGINE_H
#define PRINTERSTATUS_TESTS_FAKESTATUSENGINE_H

#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusInterpreter.h>

#include <printerinfo/IPrinterInformation.h>

#include <printerdb/IAttributeMgr.h>
#include <printerdb/IJobSettingsServer.h>

#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>

#include <trvutils/ABundle.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace printerstatus_test {

// The process's one scripted engine. Values are a dictionary; a key absent
// from it is not answered. Thread-safe.
class FakeStatusEngine {
public:
    static FakeStatusEngine& Instance();

    // Forgets everything: no values, counters 0, an engine is made.
    void Reset();
    // The values from the body of an XML property-list dictionary.
    void SetValues(char const* plistBody);
    void SetValues(trvutils::ADictionary const& values);
    void SetRefuseEngine(bool refuse);
    // Runs inside every update, on the updating thread.
    void SetOnUpdate(std::function<void()> onUpdate);

    int Asks(char const* key);
    int Updates();
    int Releases();
    // What the engine was created with (null for no dictionary).
    TRVCFOwner<CFDictionaryRef> CreatedJob();
    bool CreatedWithTemplate();

    // The plug-in's entries.
    void* Create(CFDictionaryRef statusTemplate, CFDictionaryRef job);
    CFTypeRef CopyValue(CFStringRef key);
    void Update();
    void Release();

private:
    std::mutex mutex_;
    trvutils::ADictionary values_;
    std::map<std::string, int> asks_;
    int updates_ = 0;
    int releases_ = 0;
    bool refuse_ = false;
    bool withTemplate_ = false;
    TRVCFOwner<CFDictionaryRef> job_;
    std::function<void()> onUpdate_;
};

// A property-list dictionary from the body of its <dict>.
trvutils::ADictionary Dict(char const* plistBody);

// The test driver bundle whose PlugIns folder holds the test plug-in, and
// one without a plug-in.
trvutils::ABundle TestBundle();
trvutils::ABundle BundleWithoutPlugIn();

class AFakeConnectionInfo : public IConnectionInfo {
public:
    explicit AFakeConnectionInfo(char const* name) : name_(name) {}
    trvutils::AQVString GetName() const override { return trvutils::AQVString(name_.c_str()); }
    trvutils::AQVString GetKey() const override { return GetName(); }
    trvutils::AQVString GetDescription() const override { return GetName(); }
    trvutils::AQVString GetURIScheme() const override { return trvutils::AQVString("usb"); }
    trvutils::AQVString GetModelKey() const override { return trvutils::AQVString(); }
    trvutils::AQVString FormatDeviceID(trvutils::AQVString const& text) const override { return text; }
    std::int32_t GetType() const override { return 3; }

private:
    std::string name_;
};

// A connection of the given kind over a bundle, without an IO interface.
class AFakeConnection : public IIOConnection {
public:
    AFakeConnection(char const* kind, trvutils::ABundle bundle) : info_(kind), bundle_(std::move(bundle)) {}
    virtual ~AFakeConnection() = default;
    long Retain() override { return 1; }
    long Release() override { return 1; }
    void CreateIOInterface(ABucket const&, trvutils::AQVString const&, IIOStatusInterpreter*) override {}
    void SetIOParameters(ABucket const&) override {}
    void Open(ABucket&) override {}
    void Close() override {}
    IIOInterface* GetIOInterface() override { return nullptr; }
    IConnectionInfo const& GetConnectionInfo() override { return info_; }
    trvutils::AQVString GetIOInterfaceFactoryRole() override { return trvutils::AQVString(); }
    trvutils::ABundle GetBundle() const override { return bundle_; }
    trvutils::AQVString GetPrinterModel() override { return trvutils::AQVString("Varnholt Quenby"); }
    trvutils::AQVString GetPrinterURIString() override
    {
        return trvutils::AQVString("usb://Varnholt/Quenby?serial=QB01");
    }
    CFDictionaryRef GetPrinterAddressDictionary() const override { return nullptr; }

private:
    AFakeConnectionInfo info_;
    trvutils::ABundle bundle_;
};

// The built driver bundle with the device-management plug-in, whose
// simulator plays the printer that a scenario file describes.
trvutils::ABundle SimulatorBundle();

// A scenario for the plug-in's simulator, named by TRV_DMF_SCENARIO while
// the object lives: the body of its top-level dictionary.
class SimulatedPrinter {
public:
    explicit SimulatedPrinter(std::string const& topLevelBody);
    ~SimulatedPrinter();
    SimulatedPrinter(SimulatedPrinter const&) = delete;
    SimulatedPrinter& operator=(SimulatedPrinter const&) = delete;

private:
    std::string path_;
};

// The shipped model's database and printer information.
struct ShippedModel {
    ShippedModel();
    ASharedObjectPtr<IAttributeMgr> manager;
    ASharedObjectPtr<IPrinterInformation> info;
};

// A job's printer status and interpreter over the shipped model, reaching
// the device through a bundle's plug-in (the scripted one by default).
struct StatusJob {
    explicit StatusJob(trvutils::ABundle bundle = TestBundle(), char const* kind = "USB");

    ShippedModel model;
    AFakeConnection connection;
    ASharedObjectPtr<IJobSettingsServer> server;
    ASharedObjectPtr<IPrinterStatus> status;
    ASharedObjectPtr<IStatusInterpreter> interpreter;
};

}  // namespace printerstatus_test

#endif
