/*
 * Stands in for the printer plug-in's status engine, so that tests decide what a printer answers
 * and count what is asked of it. The C functions at the end are put into the plug-in's procedure
 * table and forward to one process-wide engine, whose state is guarded by a mutex because the
 * tests and the reporter's thread both use it. A test resets that engine, sets its values, then
 * builds a job whose status and interpreter run on top. The rest supplies what such a job needs:
 * bundles, a temporary scenario for the simulator and the shipped model.
 */
#include "FakeStatusEngine.h"

#include "JobModel.h"

#include <testsupport/TestDatabase.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>

#include <dmfaccessor/DMFAccessorProcs.h>

#include <testsupport/TreePaths.h>

#include <trvutils/AUrl.h>
#include <trvutils/SystemVersion.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <string>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace printerstatus_test {

namespace {

// Only the address matters: it gives callers a non-null engine handle, and the callbacks below
// ignore the handle they get back.
int gEngineTag = 0;

std::string SourcePath(char const* relative)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/" + relative;
}

trvutils::ABundle BundleAt(std::string const& path)
{
    return trvutils::ABundle(trvutils::AUrl(AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
}

}  // namespace

FakeStatusEngine& FakeStatusEngine::Instance()
{
    static FakeStatusEngine engine;
    return engine;
}

// The engine outlives each test, so values, counts and the update hook carry over until this is
// called. Afterwards every key is unknown again.
void FakeStatusEngine::Reset()
{
    std::lock_guard<std::mutex> const lock(mutex_);
    values_ = ADictionary();
    asks_.clear();
    updates_ = 0;
    releases_ = 0;
    refuse_ = false;
    withTemplate_ = false;
    job_.reset();
    onUpdate_ = nullptr;
}

void FakeStatusEngine::SetValues(char const* plistBody)
{
    SetValues(Dict(plistBody));
}

void FakeStatusEngine::SetValues(ADictionary const& values)
{
    std::lock_guard<std::mutex> const lock(mutex_);
    values_ = ADictionary(values.Get());
}

void FakeStatusEngine::SetRefuseEngine(bool refuse)
{
    std::lock_guard<std::mutex> const lock(mutex_);
    refuse_ = refuse;
}

void FakeStatusEngine::SetOnUpdate(std::function<void()> onUpdate)
{
    std::lock_guard<std::mutex> const lock(mutex_);
    onUpdate_ = std::move(onUpdate);
}

int FakeStatusEngine::Asks(char const* key)
{
    std::lock_guard<std::mutex> const lock(mutex_);
    // A key never asked for is inserted here with a count of 0.
    return asks_[key];
}

int FakeStatusEngine::Updates()
{
    std::lock_guard<std::mutex> const lock(mutex_);
    return updates_;
}

int FakeStatusEngine::Releases()
{
    std::lock_guard<std::mutex> const lock(mutex_);
    return releases_;
}

TRVCFOwner<CFDictionaryRef> FakeStatusEngine::CreatedJob()
{
    std::lock_guard<std::mutex> const lock(mutex_);
    return job_;
}

bool FakeStatusEngine::CreatedWithTemplate()
{
    std::lock_guard<std::mutex> const lock(mutex_);
    return withTemplate_;
}

void* FakeStatusEngine::Create(CFDictionaryRef statusTemplate, CFDictionaryRef job)
{
    std::lock_guard<std::mutex> const lock(mutex_);
    // A refusal returns before anything is recorded, so the job and template flag keep their
    // earlier state.
    if (refuse_)
        return nullptr;
    // An empty template counts as no template.
    withTemplate_ = statusTemplate != nullptr && CFDictionaryGetCount(statusTemplate) > 0;
    job_ = TRVCFOwner<CFDictionaryRef>::Retained(job);
    return &gEngineTag;
}

CFTypeRef FakeStatusEngine::CopyValue(CFStringRef key)
{
    std::lock_guard<std::mutex> const lock(mutex_);
    AQVString const name(key);
    // Counted before the lookup, so questions about missing keys show up in Asks too.
    ++asks_[name.GetCString()];
    void const* value = nullptr;
    if (!CFDictionaryGetValueIfPresent(values_.Get(), key, &value))
        return nullptr;
    // The caller receives its own reference and must release it, so the value survives a later
    // SetValues or Reset.
    return CFRetain(value);
}

void FakeStatusEngine::Update()
{
    // The hook is copied under the lock but run outside it: a hook may call Updates(), which takes
    // the same mutex and would deadlock, or may wait for a long time. The count is raised first,
    // so the hook sees 1 during the first update.
    std::function<void()> onUpdate;
    {
        std::lock_guard<std::mutex> const lock(mutex_);
        ++updates_;
        onUpdate = onUpdate_;
    }
    if (onUpdate)
        onUpdate();
}

void FakeStatusEngine::Release()
{
    std::lock_guard<std::mutex> const lock(mutex_);
    ++releases_;
}

// Takes just the key and value elements, without the surrounding dict, as in
// "<key>a</key><string>b</string>".
ADictionary Dict(char const* plistBody)
{
    std::string const xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>") +
        plistBody + "</dict></plist>";
    TRVCFOwner<CFDataRef> const data(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(xml.data()), static_cast<CFIndex>(xml.size())));
    ADictionary dictionary;
    dictionary.FromXML(data.get());
    return dictionary;
}

trvutils::ABundle TestBundle()
{
    return BundleAt(testsupport::BuildPath(FAKE_DRIVER_BUNDLE));
}

trvutils::ABundle BundleWithoutPlugIn()
{
    // Comes from the source tree, whereas SimulatorBundle uses the bundle of the same name in the
    // build tree.
    return BundleAt(SourcePath("data/Platterline.bundle"));
}

trvutils::ABundle SimulatorBundle()
{
    return BundleAt(testsupport::BuildPath("Platterline.bundle"));
}

SimulatedPrinter::SimulatedPrinter(std::string const& topLevelBody)
{
    char const* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/trv-scenario-XXXXXX";
    // mkstemp replaces the X's in place, so pattern then holds the real file name.
    int const fd = mkstemp(pattern.data());
    if (fd < 0)
        return;
    path_ = pattern;
    std::string const text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
        topLevelBody + "</dict></plist>\n";
    // A short write counts as failure: the variable stays untouched, but path_ is already set, so
    // the destructor still removes the file.
    bool const written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written)
        setenv("TRV_DMF_SCENARIO", path_.c_str(), 1);
}

SimulatedPrinter::~SimulatedPrinter()
{
    unsetenv("TRV_DMF_SCENARIO");
    if (!path_.empty())
        unlink(path_.c_str());
}

ShippedModel::ShippedModel()
{
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    // The database is read once; each model gets its own printer information.
    static ASharedObjectPtr<IAttributeMgr> const database = [] {
        return testsupport::LoadDatabase(
            AQVString(SourcePath("data/Platterline.bundle/Contents/Resources/XMLData").c_str()));
    }();
    manager = database;
    info.Reset(IPrinterInformation::Create(AQVString("Varnholt_Quenby"), manager.Get()), false);
}

StatusJob::StatusJob(trvutils::ABundle bundle, char const* kind)
    : connection(kind, std::move(bundle)), server(printerinfo_test::JobModel().Server())
{
    // The status is initialised with the connection before the interpreter is created over it, and
    // both share the same printer information and settings server.
    status.Reset(IPrinterStatus::Create(model.info.Get()), false);
    status->Init(&connection, model.info.Get(), server.Get());
    interpreter.Reset(IStatusInterpreter::Create(status.Get(), model.info.Get(), server.Get()), false);
}

}  // namespace printerstatus_test

using printerstatus_test::FakeStatusEngine;

namespace {

// Just counts the release, as the handle is the address of a static and owns nothing.
void EngineRelease(DMObjectRef)
{
    FakeStatusEngine::Instance().Release();
}

DMObjectRef CreateStatusEngine(CFStringRef, CFDictionaryRef statusTemplate, CFDictionaryRef job, CFDictionaryRef,
                               double)
{
    return FakeStatusEngine::Instance().Create(statusTemplate, job);
}

CFTypeRef StatusEngineCopyValue(DMObjectRef, CFStringRef key)
{
    return FakeStatusEngine::Instance().CopyValue(key);
}

void StatusEngineUpdate(DMObjectRef, Boolean)
{
    FakeStatusEngine::Instance().Update();
}

}  // namespace

// Has C linkage and default visibility so that the plug-in's GetDMFAccessorProcs can find it by
// its plain name. Entries not assigned here keep what the caller put in them.
extern "C" __attribute__((visibility("default"))) void TRVTestFillDMFProcs(DMFAccessorProcs* procs)
{
    procs->engineRelease = &EngineRelease;
    procs->createStatusEngine = &CreateStatusEngine;
    procs->statusEngineCopyValue = &StatusEngineCopyValue;
    procs->statusEngineUpdate = &StatusEngineUpdate;
}
