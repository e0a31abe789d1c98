/*
 * Creates raster formats from a data format code or a format id, and swaps a format for a related
 * one with another filler or black depth. The constructor fills three tables of creator functions:
 * one keyed by code and id, the other two by format name and requested change. Lookups by name
 * depend on the names set in the creators below, so a name changed there must be changed in the
 * tables too. Each creator makes a new object, which the caller has to release.
 */
#include "raster/ARasterFormatFactory.h"

#include "raster/ARasterFormat.h"
#include "raster/ARasterFormatRGB24AltK8.h"

#include <trvutils/ASharedObject.h>

namespace {

using F = IRasterFormat;

template <class T>
IRasterFormat* Make(std::uint32_t dataFormat, F::RasterDataFormat value, const ARasterFormatDescription& d) noexcept
{
    return ASharedObject<T>::Create(dataFormat, value, d);
}

// One creator per registered format; each answers null when it cannot
// allocate and never raises.
IRasterFormat* CreateK1()
{
    // The numbers at the end are bits per component, colour components and black bits per pixel,
    // so a gray format has 0 colour components.
    return Make<ARasterFormat>(0x1, F::kK1, {"RasterFormat_K1", "Gray", false, true, false, 8, 0, 1});
}
IRasterFormat* CreateK8()
{
    return Make<ARasterFormat>(0x2, F::kK8, {"RasterFormat_K8", "Gray", false, true, false, 8, 0, 8});
}
IRasterFormat* CreateRGB24Packed()
{
    // Differs from CreateRGB24 in the data format code only; name and id are the same, so changes
    // looked up by name treat both alike.
    return Make<ARasterFormat>(0x4, F::kRGB24, {"RasterFormat_RGB24", "RGB", true, false, false, 8, 3, 0});
}
IRasterFormat* CreateRGB24()
{
    return Make<ARasterFormat>(0x8, F::kRGB24, {"RasterFormat_RGB24", "RGB", true, false, false, 8, 3, 0});
}
IRasterFormat* CreateXRGB32()
{
    // The filler counts as a colour component, hence 4 and not 3.
    return Make<ARasterFormat>(0x10, F::kXRGB32, {"RasterFormat_XRGB32", "RGB", true, false, true, 8, 4, 0});
}
IRasterFormat* CreateRGBX32()
{
    // Shares its id with XRGB32 but has its own name. The depth table has no row for that name, so
    // a change of black depth leaves this format as it is.
    return Make<ARasterFormat>(0x20, F::kXRGB32, {"RasterFormat_RGBX32", "RGB", true, false, true, 8, 4, 0});
}
IRasterFormat* CreateRGBW32()
{
    return Make<ARasterFormat>(0x40, F::kXRGB32_K1, {"RasterFormat_XRGB32_K1", "RGBW", true, true, true, 8, 4, 1});
}
IRasterFormat* CreateCMYK32()
{
    // Has no id of its own, and its name is in neither change table, so it is reached by code only
    // and ModifyRasterFormat leaves it alone.
    return Make<ARasterFormat>(0x80, F::kNone, {"RasterFormat_CMYK32", "RGB", true, true, false, 8, 3, 8});
}
IRasterFormat* CreateRGB48()
{
    return Make<ARasterFormat>(0x100, F::kRGB48, {"RasterFormat_RGB48", "RGB48", true, false, false, 16, 3, 0});
}
IRasterFormat* CreateRGBW64()
{
    return Make<ARasterFormat>(0x200, F::kXRGB32_K1, {"RasterFormat_XRGB32_K1", "RGBW64", true, true, true, 16, 4, 1});
}
IRasterFormat* CreateRGB24K8()
{
    // Three formats carry data format 0x40 and differ in id and name. A lookup of code 0x40 gives
    // RGBW32; this one is reached by id or by a change.
    return Make<ARasterFormat>(0x40, F::kRGB24_K8, {"RasterFormat_RGB24_K8", "RGBW", true, true, false, 8, 3, 8});
}
IRasterFormat* CreateRGB24K1()
{
    return Make<ARasterFormat>(0x40, F::kRGB24_K1, {"RasterFormat_RGB24_K1", "RGBW", true, true, false, 8, 3, 1});
}
IRasterFormat* CreateXRGB32K1()
{
    return Make<ARasterFormat>(0x40, F::kXRGB32_K1, {"RasterFormat_XRGB32_K1", "RGBW", true, true, true, 8, 4, 1});
}
IRasterFormat* CreateK8ById()
{
    return Make<ARasterFormat>(0x2, F::kK8, {"RasterFormat_K8", "Gray", false, true, false, 8, 0, 8});
}
IRasterFormat* CreateRGB24AltK8()
{
    // The only entry with a class of its own, as it chooses between colour and black for each band
    // by looking at the pixels.
    return Make<ARasterFormatRGB24AltK8>(0x8, F::kRGB24_AltK8,
                                         {"RasterFormat_RGB24_alt_K8", "RGB", true, true, false, 8, 3, 8});
}
IRasterFormat* CreateK2ById()
{
    // Keeps 0x2, the data format of K8, although black has 2 bits here: only the output depth
    // differs. The same holds for CreateK1ById, while CreateK1 carries 0x1.
    return Make<ARasterFormat>(0x2, F::kK2, {"RasterFormat_K2", "Gray", false, true, false, 8, 0, 2});
}
IRasterFormat* CreateK1ById()
{
    return Make<ARasterFormat>(0x2, F::kK1, {"RasterFormat_K1", "Gray", false, true, false, 8, 0, 1});
}

}  // namespace

ARasterFormatFactory& ARasterFormatFactory::Instance()
{
    // Built on the first call; the language makes that initialization happen once even with
    // several threads.
    static ARasterFormatFactory factory;
    return factory;
}

ARasterFormatFactory::ARasterFormatFactory()
{
    // Marks a known combination that needs no new format. ModifyRasterFormat treats it like a
    // missing entry.
    const auto none = &ARasterFormatFactory::NoVariant;

    codes_.Register(0x1, F::kNone, &CreateK1);
    codes_.Register(0x2, F::kNone, &CreateK8);
    codes_.Register(0x4, F::kNone, &CreateRGB24Packed);
    codes_.Register(0x8, F::kNone, &CreateRGB24);
    codes_.Register(0x10, F::kNone, &CreateXRGB32);
    codes_.Register(0x20, F::kNone, &CreateRGBX32);
    codes_.Register(0x40, F::kNone, &CreateRGBW32);
    codes_.Register(0x80, F::kNone, &CreateCMYK32);
    codes_.Register(0x100, F::kNone, &CreateRGB48);
    codes_.Register(0x200, F::kNone, &CreateRGBW64);
    // From here on the key is the id, with the code fixed to unknown; the entries above are keyed
    // by code, with the id fixed to none. The two kinds of lookup therefore never meet in the same
    // entry.
    codes_.Register(kDataFormatUnknown, F::kRGB24_K8, &CreateRGB24K8);
    codes_.Register(kDataFormatUnknown, F::kRGB24_K1, &CreateRGB24K1);
    codes_.Register(kDataFormatUnknown, F::kXRGB32_K1, &CreateXRGB32K1);
    codes_.Register(kDataFormatUnknown, F::kK8, &CreateK8ById);
    codes_.Register(kDataFormatUnknown, F::kRGB24_AltK8, &CreateRGB24AltK8);
    codes_.Register(kDataFormatUnknown, F::kK2, &CreateK2ById);
    codes_.Register(kDataFormatUnknown, F::kK1, &CreateK1ById);
    codes_.Register(kDataFormatUnknown, F::kRGB24, &CreateRGB24);
    codes_.Register(kDataFormatUnknown, F::kXRGB32, &CreateXRGB32);

    struct FillerEntry {
        const char* name;
        Creator add;
        Creator remove;
    };
    // Adding a filler to RGB24 gives RGBX32, not XRGB32, while removing it from either gives
    // RGB24.
    const FillerEntry fillers[] = {
        {"RasterFormat_XRGB32_K1", none, &CreateRGB24K1}, {"RasterFormat_RGB24_K1", &CreateXRGB32K1, none},
        {"RasterFormat_RGB24", &CreateRGBX32, none},      {"RasterFormat_XRGB32", none, &CreateRGB24},
        {"RasterFormat_RGBX32", none, &CreateRGB24},      {"RasterFormat_RGB48", none, none},
    };
    for (const FillerEntry& e : fillers) {
        fillers_.Register(trvutils::AQVString(e.name), kAddFillerComponent, e.add);
        fillers_.Register(trvutils::AQVString(e.name), kRemoveFillerComponent, e.remove);
    }

    struct DepthEntry {
        const char* name;
        std::int64_t bits;
        Creator creator;
    };
    // The number is the black depth asked for: 0 drops the black plane, and -8 selects
    // RGB24_alt_K8 where 8 selects RGB24_K8. For example, RGB24_K1 with 0 becomes RGB24.
    // RGB24_alt_K8 is only a target here, so its depth cannot be changed again.
    const DepthEntry depths[] = {
        {"RasterFormat_RGB24_K1", -8, &CreateRGB24AltK8},
        {"RasterFormat_RGB24_K1", 8, &CreateRGB24K8},
        {"RasterFormat_RGB24_K1", 1, none},
        {"RasterFormat_RGB24_K1", 0, &CreateRGB24},
        {"RasterFormat_RGB24_K8", -8, &CreateRGB24AltK8},
        {"RasterFormat_RGB24_K8", 8, none},
        {"RasterFormat_RGB24_K8", 1, &CreateRGB24K1},
        {"RasterFormat_RGB24_K8", 0, &CreateRGB24},
        {"RasterFormat_RGB24", -8, &CreateRGB24AltK8},
        {"RasterFormat_RGB24", 8, &CreateRGB24K8},
        {"RasterFormat_RGB24", 1, &CreateRGB24K1},
        {"RasterFormat_RGB24", 0, none},
        {"RasterFormat_XRGB32_K1", 1, none},
        {"RasterFormat_XRGB32_K1", 0, &CreateXRGB32},
        {"RasterFormat_XRGB32", 1, &CreateXRGB32K1},
        {"RasterFormat_XRGB32", 0, none},
        {"RasterFormat_K8", 8, none},
        {"RasterFormat_K8", 2, &CreateK2ById},
        {"RasterFormat_K8", 1, &CreateK1ById},
        {"RasterFormat_K2", 8, &CreateK8ById},
        {"RasterFormat_K2", 2, none},
        {"RasterFormat_K2", 1, &CreateK1ById},
        {"RasterFormat_K1", 8, &CreateK8ById},
        {"RasterFormat_K1", 2, &CreateK2ById},
        {"RasterFormat_K1", 1, none},
    };
    for (const DepthEntry& e : depths)
        blackDepths_.Register(trvutils::AQVString(e.name), e.bits, e.creator);
}

IRasterFormat* ARasterFormatFactory::CreateRasterFormat(std::uint32_t code)
{
    const Creator creator = codes_.Find(code, F::kNone);
    return creator != nullptr ? creator() : nullptr;
}

IRasterFormat* ARasterFormatFactory::CreateRasterFormatById(IRasterFormat::RasterDataFormat value)
{
    // An id without an entry, such as kRGB48, gives null.
    const Creator creator = codes_.Find(kDataFormatUnknown, value);
    return creator != nullptr ? creator() : nullptr;
}

void ARasterFormatFactory::ModifyRasterFormat(IRasterFormat*& format, std::int32_t modification, std::int64_t blackBits)
{
    if (format == nullptr)
        return;
    // blackBits counts only for a change of depth; other modifications go to the filler table and
    // ignore it.
    const Creator creator = modification == kChangeBlackDepth ? blackDepths_.Find(format->GetName(), blackBits)
                                                              : fillers_.Find(format->GetName(), modification);
    if (creator == nullptr || creator == &ARasterFormatFactory::NoVariant)
        return;
    // The caller's reference to the old format is given up even if the creator answers null, so
    // format can be null afterwards.
    IRasterFormat* replacement = creator();
    format->Release();
    format = replacement;
}
