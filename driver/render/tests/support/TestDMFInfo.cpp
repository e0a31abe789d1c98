// A device-management plug-in for the render tests.
// Disc clipper: it knows the disc of three printers. "usb:..trv.quenby?serial=42"
// has diameters 1160 (outer) and 150 (inner), "usb:..trv.float" the same as
// 1160.7 and 150.7; "usb:..trv.partial" answers only an inner diameter.
// Flow-file renderer: one more printer, whose model key and print offsets
// come from the environment (TRV_TEST_MODEL_KEY, TRV_TEST_MODEL_TOP,
// TRV_TEST_MODEL_LEFT; an offset that is not set is not given).
// Any other key has no model information. Model objects are heap objects,
// so one that is never released shows up as a leak; TestDMFInfoLiveObjects
// tells how many are not yet released.
#include <dmfaccessor/DMFAccessorProcs.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct ModelInfo {
    int outer;  // -1: not given
    int inner;  // -1: not given
    bool fractions;
    bool offsets;  // the printer of the environment
};

int liveObjects = 0;

std::string KeyText(CFStringRef key)
{
    char text[512];
    if (key == nullptr || !CFStringGetCString(key, text, sizeof text, kCFStringEncodingUTF8))
        return {};
    return text;
}

DMObjectRef CreateModelInfo(CFStringRef key)
{
    const std::string text = KeyText(key);
    const char* known = std::getenv("TRV_TEST_MODEL_KEY");
    ModelInfo* info = nullptr;
    if (text == "usb:..trv.quenby?serial=42")
        info = new ModelInfo{1160, 150, false, false};
    else if (text == "usb:..trv.float")
        info = new ModelInfo{1160, 150, true, false};
    else if (text == "usb:..trv.partial")
        info = new ModelInfo{-1, 150, false, false};
    else if (known != nullptr && text == known)
        info = new ModelInfo{-1, -1, false, true};
    if (info != nullptr)
        ++liveObjects;
    return info;
}

void Release(DMObjectRef object)
{
    delete static_cast<ModelInfo*>(object);
    --liveObjects;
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

CFNumberRef Offset(DMObjectRef object, const char* variable)
{
    const char* text = std::getenv(variable);
    if (!static_cast<ModelInfo*>(object)->offsets || text == nullptr)
        return nullptr;
    const std::int32_t value = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
}

CFNumberRef TopOffset(DMObjectRef object)
{
    return Offset(object, "TRV_TEST_MODEL_TOP");
}
CFNumberRef LeftOffset(DMObjectRef object)
{
    return Offset(object, "TRV_TEST_MODEL_LEFT");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void GetDMFAccessorProcs(DMFAccessorProcs* procs)
{
    procs->engineRelease = Release;
    procs->createModelInfo = CreateModelInfo;
    procs->modelInfoCopyInnerDiameter = CopyInner;
    procs->modelInfoCopyOuterDiameter = CopyOuter;
    procs->modelInfoCopyTopOffset = TopOffset;
    procs->modelInfoCopyLeftOffset = LeftOffset;
}

extern "C" __attribute__((visibility("default"))) int TestDMFInfoLiveObjects()
{
    return liveObjects;
}
