/*
 * Looks up one exported function in the plug-in, lets it fill a table of function pointers, and
 * forwards each member call through an entry of that table. The constructor does all the loading;
 * afterwards neither the table nor the loaded flag changes, so each wrapper can decide on its own
 * between the call and its fallback. Objects made by the create calls go back through
 * DMEngineRelease.
 */
#include <dmf/ADMFAccessorBundle.h>

#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>

#include <cstring>

using trvutils::AQVString;

// Each early return leaves loaded_ false and the table zeroed, which is the state in which the
// wrappers answer their fallbacks. No step throws on purpose or reports the reason.
ADMFAccessorBundle::ADMFAccessorBundle(trvutils::ABundle const& bundle) : procs_(std::make_unique<DMFAccessorProcs>())
{
    // A null entry means that the plug-in does not offer the function. Entries that the plug-in
    // leaves untouched must therefore start as null.
    std::memset(procs_.get(), 0, sizeof(DMFAccessorProcs));
    if (bundle.GetCFBundle() == nullptr)
        return;
    trvutils::AUrl const plugins = bundle.GetPluginsUrl();
    trvutils::AUrl const url(plugins, AQVString("DMFInfo.bundle"));
    if (!url.Exists())
        return;
    trvutils::ABundle plugin(url);
    if (plugin.GetCFBundle() == nullptr)
        return;
    // The local plugin object ends with the constructor, but procs_ goes on pointing into the
    // plug-in's code, so the code has to stay loaded.
    plugin.MakeResident();
    // The executable may already be in the process, for example through an earlier accessor, and
    // is then not loaded again.
    if (!plugin.IsExecutableLoaded() && !plugin.LoadExecutable())
        return;
    // The compiler cannot check this cast: the exported function has to match the signature in
    // DMFAccessorProcs.h.
    auto get =
        reinterpret_cast<GetDMFAccessorProcsFunction>(plugin.GetFunctionForName(AQVString("GetDMFAccessorProcs")));
    if (get == nullptr)
        return;
    // Says that the function was found, not that it filled each entry. IsLoaded can thus be true
    // while a wrapper still answers its fallback.
    loaded_ = true;
    get(procs_.get());
}

ADMFAccessorBundle::~ADMFAccessorBundle() = default;

// Each wrapper calls its entry when the plug-in filled it, else answers the
// fallback.
#define DMF_CALL(entry, fallback, ...)                                                                                 \
    return (loaded_ && procs_->entry != nullptr) ? procs_->entry(__VA_ARGS__) : (fallback)

// Accepts null, so the result of a failed create call can be passed on. The other wrappers hand
// their arguments over unchecked.
void ADMFAccessorBundle::DMEngineRelease(DMObjectRef object) const
{
    if (loaded_ && procs_->engineRelease != nullptr && object != nullptr)
        procs_->engineRelease(object);
}

DMObjectRef ADMFAccessorBundle::DMCreateServiceInfo(CFStringRef deviceURI) const
{
    // The entry takes a further argument that the wrapper's callers cannot set;
    // DMCreateStatusEngine passes the same fixed 7.0.
    DMF_CALL(createServiceInfo, nullptr, deviceURI, 7.0);
}

DMObjectRef ADMFAccessorBundle::DMCreateDataChannelEngine(DMObjectRef serviceInfo, int32_t flags) const
{
    DMF_CALL(createDataChannelEngine, nullptr, serviceInfo, flags);
}

bool ADMFAccessorBundle::DMDataChannelOpen(DMObjectRef engine) const
{
    return loaded_ && procs_->dataChannelOpen != nullptr && procs_->dataChannelOpen(engine) != 0;
}

void ADMFAccessorBundle::DMDataChannelClose(DMObjectRef engine) const
{
    if (loaded_ && procs_->dataChannelClose != nullptr)
        procs_->dataChannelClose(engine);
}

bool ADMFAccessorBundle::DMDataChannelIsOpen(DMObjectRef engine) const
{
    return loaded_ && procs_->dataChannelIsOpen != nullptr && procs_->dataChannelIsOpen(engine) != 0;
}

int32_t ADMFAccessorBundle::DMDataChannelRead(DMObjectRef engine, CFMutableDataRef data, int32_t capacity,
                                              double timeout) const
{
    // The fallback 0 looks the same as a read that brought no bytes; IsLoaded helps to tell them
    // apart.
    DMF_CALL(dataChannelRead, 0, engine, data, capacity, timeout);
}

int32_t ADMFAccessorBundle::DMDataChannelWrite(DMObjectRef engine, CFDataRef data, int32_t length) const
{
    DMF_CALL(dataChannelWrite, 0, engine, data, length);
}

DMObjectRef ADMFAccessorBundle::DMCreateDeviceIDEngine(DMObjectRef serviceInfo) const
{
    DMF_CALL(createDeviceIDEngine, nullptr, serviceInfo);
}

CFStringRef ADMFAccessorBundle::DMCreateDeviceIDString(DMObjectRef engine, CFAllocatorRef allocator) const
{
    DMF_CALL(createDeviceIDString, nullptr, engine, allocator);
}

int32_t ADMFAccessorBundle::DMSideChannelDoRequest(int32_t command, char* data, int32_t* length, double timeout) const
{
    // On the fallback neither data nor length is written, so callers must look at the status
    // first.
    DMF_CALL(sideChannelDoRequest, 7, command, data, length, timeout);
}

bool ADMFAccessorBundle::DMIsSideChannelSupported() const
{
    return loaded_ && procs_->isSideChannelSupported != nullptr && procs_->isSideChannelSupported();
}

DMObjectRef ADMFAccessorBundle::DMCreateStatusEngine(CFStringRef deviceURI, CFDictionaryRef statusTemplate,
                                                     CFDictionaryRef job, CFDictionaryRef options) const
{
    DMF_CALL(createStatusEngine, nullptr, deviceURI, statusTemplate, job, options, 7.0);
}

CFTypeRef ADMFAccessorBundle::DMStatusEngineCopyValue(DMObjectRef engine, CFStringRef key) const
{
    DMF_CALL(statusEngineCopyValue, nullptr, engine, key);
}

void ADMFAccessorBundle::DMStatusEngineUpdate(DMObjectRef engine) const
{
    if (loaded_ && procs_->statusEngineUpdate != nullptr)
        procs_->statusEngineUpdate(engine, true);
}

int32_t ADMFAccessorBundle::DMCopyDuplexerInstalled(DMObjectRef serviceInfo, Boolean* installed) const
{
    // On the fallback installed keeps the caller's value; it has meaning only after a result of 0.
    DMF_CALL(copyDuplexerInstalled, 8, serviceInfo, installed);
}

DMObjectRef ADMFAccessorBundle::DMCreateModelInfo(CFStringRef deviceURI) const
{
    if (!loaded_ || procs_->createModelInfo == nullptr)
        return nullptr;
    AQVString key(deviceURI);
    key.Lowercase();
    key.FindAndReplace(AQVString("/"), AQVString("."), 0, true, false);
    return procs_->createModelInfo(key.GetCFString());
}

CFNumberRef ADMFAccessorBundle::DMModelInfoCopyTopOffset(DMObjectRef modelInfo) const
{
    DMF_CALL(modelInfoCopyTopOffset, nullptr, modelInfo);
}

CFNumberRef ADMFAccessorBundle::DMModelInfoCopyLeftOffset(DMObjectRef modelInfo) const
{
    DMF_CALL(modelInfoCopyLeftOffset, nullptr, modelInfo);
}

CFNumberRef ADMFAccessorBundle::DMModelInfoCopyInnerDiameter(DMObjectRef modelInfo) const
{
    DMF_CALL(modelInfoCopyInnerDiameter, nullptr, modelInfo);
}

CFNumberRef ADMFAccessorBundle::DMModelInfoCopyOuterDiameter(DMObjectRef modelInfo) const
{
    DMF_CALL(modelInfoCopyOuterDiameter, nullptr, modelInfo);
}
