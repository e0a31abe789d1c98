// ADMFAccessorBundle: the driver's door to the device-management plug-in
// "DMFInfo.bundle" in a bundle's PlugIns folder. Without the plug-in every
// wrapper answers its fallback (null, 0, false, 7 or 8); a missing plug-in
// is no error here.
#ifndef DMF_ADMFACCESSORBUNDLE_H
#define DMF_ADMFACCESSORBUNDLE_H

#include <dmfaccessor/DMFAccessorProcs.h>

#include <trvutils/ABundle.h>

#include <memory>

class ADMFAccessorBundle {
public:
    // Loads the plug-in of the bundle (kept resident, never unloaded).
    explicit ADMFAccessorBundle(trvutils::ABundle const& bundle);
    ~ADMFAccessorBundle();
    ADMFAccessorBundle(ADMFAccessorBundle const&) = delete;
    ADMFAccessorBundle& operator=(ADMFAccessorBundle const&) = delete;

    bool IsLoaded() const noexcept { return loaded_; }

    void DMEngineRelease(DMObjectRef object) const;
    DMObjectRef DMCreateServiceInfo(CFStringRef deviceURI) const;
    DMObjectRef DMCreateDataChannelEngine(DMObjectRef serviceInfo, int32_t flags) const;
    bool DMDataChannelOpen(DMObjectRef engine) const;
    void DMDataChannelClose(DMObjectRef engine) const;
    bool DMDataChannelIsOpen(DMObjectRef engine) const;
    int32_t DMDataChannelRead(DMObjectRef engine, CFMutableDataRef data, int32_t capacity, double timeout) const;
    int32_t DMDataChannelWrite(DMObjectRef engine, CFDataRef data, int32_t length) const;
    DMObjectRef DMCreateDeviceIDEngine(DMObjectRef serviceInfo) const;
    CFStringRef DMCreateDeviceIDString(DMObjectRef engine, CFAllocatorRef allocator) const;  // caller releases
    int32_t DMSideChannelDoRequest(int32_t command, char* data, int32_t* length, double timeout) const;
    bool DMIsSideChannelSupported() const;
    DMObjectRef DMCreateStatusEngine(CFStringRef deviceURI, CFDictionaryRef statusTemplate, CFDictionaryRef job,
                                     CFDictionaryRef options) const;
    CFTypeRef DMStatusEngineCopyValue(DMObjectRef engine, CFStringRef key) const;  // caller releases
    void DMStatusEngineUpdate(DMObjectRef engine) const;
    int32_t DMCopyDuplexerInstalled(DMObjectRef serviceInfo, Boolean* installed) const;
    // The plug-in gets the URI in lower case with "/" made ".".
    DMObjectRef DMCreateModelInfo(CFStringRef deviceURI) const;
    CFNumberRef DMModelInfoCopyTopOffset(DMObjectRef modelInfo) const;
    CFNumberRef DMModelInfoCopyLeftOffset(DMObjectRef modelInfo) const;
    CFNumberRef DMModelInfoCopyInnerDiameter(DMObjectRef modelInfo) const;
    CFNumberRef DMModelInfoCopyOuterDiameter(DMObjectRef modelInfo) const;

private:
    std::unique_ptr<DMFAccessorProcs> procs_;
    bool loaded_ = false;
};

#endif
