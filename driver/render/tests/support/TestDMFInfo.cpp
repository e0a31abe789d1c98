// A device-management plug-in for the disc-clipper tests: it knows the disc
// of two printers. "usb:..trv.quenby?serial=42" has diameters 1160 (outer)
// and 150 (inner), "usb:..trv.float" the same as 1160.7 and 150.7;
// "usb:..trv.partial" answers only an inner diameter. Any
// other key has no model information. TestDMFInfoLiveObjects tells how many
// model objects are not yet released.
#include <dmf/DMFAccessorProcs.h>

#include <cstring>

namespace {

struct ModelInfo {
    int outer;
    int inner;
    bool fractions;
};

int liveObjects = 0;

bool KeyIs(CFStringRef key, const char* text)
{
    char buffer[256];
    return CFStringGetCString(key, buffer, sizeof buffer, kCFStringEncodingUTF8) && std::strcmp(buffer, text) == 0;
}

DMObjectRef CreateModelInfo(CFStringRef key)
{
    ModelInfo* info = nullptr;
    if (KeyIs(key, "usb:..trv.quenby?serial=42"))
        info = new ModelInfo{1160, 150, false};
    else if (KeyIs(key, "usb:..trv.float"))
        info = new ModelInfo{1160, 150, true};
    else if (KeyIs(key, "usb:..trv.partial"))
        info = new ModelInfo{-1, 150, false};
    if (info != nullptr)
        ++liveObjects;
    return info;
}

CFNumberRef Number(int value, bool fraction)
{
    if (value < 0)
        return nullptr;
    if (!fraction)
        return CFNumberCreate(nullptr, kCFNumberIntType, &value);
    const double withFraction = value + 0.7;
    return CFNumberCreate(nullptr, kCFNumberDoubleType, &withFraction);
}

CFNumberRef CopyInner(DMObjectRef object)
{
    const ModelInfo* info = static_cast<ModelInfo*>(object);
    return Number(info->inner, info->fractions);
}

CFNumberRef CopyOuter(DMObjectRef object)
{
    const ModelInfo* info = static_cast<ModelInfo*>(object);
    return Number(info->outer, info->fractions);
}

void Release(DMObjectRef object)
{
    delete static_cast<ModelInfo*>(object);
    --liveObjects;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void GetDMFAccessorProcs(DMFAccessorProcs* procs)
{
    procs->engineRelease = Release;
    procs->createModelInfo = CreateModelInfo;
    procs->modelInfoCopyInnerDiameter = CopyInner;
    procs->modelInfoCopyOuterDiameter = CopyOuter;
}

extern "C" __attribute__((visibility("default"))) int TestDMFInfoLiveObjects()
{
    return liveObjects;
}
