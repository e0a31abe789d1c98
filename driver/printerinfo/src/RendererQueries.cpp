// Renderer parameters, code maps, PDL codes and the PDL command provider,
// ossel compression values, the dye registry and the converter's raster
// formats.
#include <printerinfo/APrinterInformation.h>

#include "NodeHelpers.h"

#include <io/IDye.h>

#include <printerdb/AAttribute.h>
#include <printerdb/IAttributeMgr.h>

#include <raster/ARasterFormatFactory.h>
#include <raster/IRasterFormat.h>

#include <trvutils/AQVException.h>

#include <memory>

using trvutils::AQVString;

namespace {

// Reads a value; any failure gives the default.
template <class T, class Read>
T Or(T defaultValue, Read read)
{
    // The read has to run inside this try, which is why callers pass a lambda rather than a value.
    // The catch takes every exception type, so a missing entry and one of the wrong type look the
    // same to the caller.
    try {
        return read();
    } catch (...) {
        return defaultValue;
    }
}

// "from-converter-<colour mode> format".
AAttributePath ColorModeFormatPath(AQVString const& colorMode)
{
    // The colour mode is part of the section name and not a level of its own: mode "Gray" gives
    // "from-converter-Gray format", two levels. GetRasterFormats and GetConverterRasterFormat both
    // build the path here, so they look in the same place.
    AQVString section("from-converter-");
    section.Append(colorMode);
    AAttributePath path;
    path.AddPathComponent(section);
    path.AddPathComponent("format");
    return path;
}

}  // namespace

// The lookup of the printer node is inside the lambda too, so a model without a node also gets the
// default of 75.
std::int64_t APrinterInformation::GetBandHeight()
{
    return Or<std::int64_t>(75, [&] { return GetPrinterNode()->GetIntegerValForChild("renderer-info band-height"); });
}

std::int64_t APrinterInformation::GetBandHeightMultiple()
{
    // The default of 1 is neutral for a multiple, as every whole number is a multiple of 1.
    return Or<std::int64_t>(
        1, [&] { return GetPrinterNode()->GetIntegerValForChild("renderer-info band-height-multiply"); });
}

std::int64_t APrinterInformation::GetUnpaddingMultiplier()
{
    return Or<std::int64_t>(1, [&] {
        return GetPrinterNode()->GetIntegerValForChild("renderer-info unpadding-multiplier-for-input-band-width");
    });
}

float APrinterInformation::GetExtraWidthFactor()
{
    // The default is a factor slightly above one, 1.03. A value found in the database is narrowed
    // to float.
    return Or<float>(1.03f, [&] {
        return static_cast<float>(
            GetPrinterNode()->GetChildFloatVal("renderer-info extra-width-factor-for-input-band-width"));
    });
}

bool APrinterInformation::CanSkipWhiteSpace()
{
    return Or<bool>(true, [&] { return GetPrinterNode()->GetChildBooleanVal("renderer-info can-skip-white-space"); });
}

bool APrinterInformation::RequiresSendingSeparatedWhiteBands()
{
    return BooleanOr("renderer-info requires-sending-separated-white-bands", false);
}

std::int64_t APrinterInformation::GetRasterFlushBufferSize()
{
    // Unlike the getters above, this one has no default: a missing entry raises and the caller has
    // to deal with it.
    return GetPrinterNode()->GetIntegerValForChild("renderer-info raster-flush-buffer-size");
}

int APrinterInformation::GetProductType()
{
    // The database stores a symbolic text and maps_ turns it into the numeric code. The next three
    // getters work the same way, the two for media starting from the paper type's data node.
    return maps_.GetProductTypeCode(GetPrinterNode()->GetChildStringVal("other-printer-settings QVProductType"));
}

int APrinterInformation::GetRenderModeProduct()
{
    return maps_.GetRMProductCode(GetPrinterNode()->GetChildStringVal("other-printer-settings RMProduct"));
}

int APrinterInformation::GetMediaTypeEnum(AQVString const& media)
{
    return maps_.GetMediaTypeCode(GetPaperTypeDataNode(media)->GetChildStringVal("KCMY-enum"));
}

int APrinterInformation::GetRenderModeMedia(AQVString const& media)
{
    return maps_.GetRMMediaCode(GetPaperTypeDataNode(media)->GetChildStringVal("TRMMedia"));
}

// A missing entry gives an empty string. Only the not-found exception is absorbed; another failure
// while reading or expanding the path reaches the caller.
AQVString APrinterInformation::GetCSLResourceRepository()
{
    AQVString result;
    try {
        result = GetPrinterNode()->GetChildStringVal("other-printer-settings CSLResourceRepository");
        GetAttributeMgr()->ExpandPath(result);
    } catch (trvutils::AQVNotFoundException const&) {
    }
    return result;
}

AXMLPDLProvider* APrinterInformation::GetPDLProvider()
{
    // Built on first use and kept. If construction fails the pointer stays null, so a later call
    // tries again. The object keeps ownership, and callers get a plain pointer that may be null
    // and must not be deleted.
    if (pdlProvider_ == nullptr) {
        try {
            pdlProvider_ = std::make_unique<AXMLPDLProvider>(GetPrinterNode());
        } catch (trvutils::AQVException const&) {
            // No node for the model: no provider this time.
        }
    }
    return pdlProvider_.get();
}

trvutils::ABuffer APrinterInformation::GetPDLCommand(AQVString const& name)
{
    return Node(Under("pdl", name))->GetPick(true).pick.GetData();
}

std::int64_t APrinterInformation::GetPaperSizePCLCode(AQVString const& size)
{
    return GetPaperSizeNode(size)->GetIntegerValForChild("PCL-Code");
}

AQVString APrinterInformation::GetPaperSizePCLXLName(AQVString const& size)
{
    return GetPaperSizeNode(size)->GetChildStringVal("PCLXL-Name");
}

AQVString APrinterInformation::GetPaperTypePCLXLMediaType(AQVString const& media)
{
    return GetPaperTypeDataNode(media)->GetChildStringVal("PCLXL-Media-Type");
}

std::int64_t APrinterInformation::GetQLMDriverMediaID(AQVString const& media)
{
    return GetPaperTypeDataNode(media)->GetIntegerValForChild("QLM-PCL-Type-Driver-Media-ID");
}

std::int64_t APrinterInformation::GetPaperSourcePCLXLMediaSource(AQVString const& source)
{
    return Node(Under("job-template custom PMPaperSource", source))->GetIntegerValForChild("PCLXL-Media-source");
}

std::int64_t APrinterInformation::FindOsselCompressValue(AQVString const& media, AQVString const& tableKey,
                                                         char const* valueName)
{
    // Looks in three places below the table, from specific to general: the paper type's name, its
    // PCL media number, then "Default". base stays unchanged so that the last step can start from
    // it again.
    AAttributePath base = Under("ossel-compress-values", tableKey);
    AAttributePath path(base);
    path.AddPathComponent(media);
    AAttribute* node = FindNode(path);
    if (node == nullptr) {
        // Takes the paper type's name off again, so that the number takes its place instead of
        // becoming a level below it.
        path.RemovePathComponent(AAttributePath::kLastLevel);
        AQVString number("media-type-type-number-");
        AAttribute* pcl = GetPaperTypeDataNode(media)->GetNamedChild("PCL-Media-Type", true);
        // With a PCL-Media-Type of 3 the key is "media-type-type-number-3", the same form
        // GetResolutionPath uses for the resolution table.
        number.Append(pcl->GetValueText(true));
        path.AddPathComponent(number);
        node = FindNode(path);
    }
    if (node == nullptr) {
        AAttributePath fallback(base);
        fallback.AddPathComponent("Default");
        node = FindNode(fallback);
        if (node == nullptr)
            throw trvutils::AQVInternalException("Information for Ossel compress value is missed.");
    }
    // The first node found decides. If it lacks valueName the read does not move on to the next
    // place.
    return node->GetIntegerValForChild(valueName);
}

std::int64_t APrinterInformation::GetOsselSlope(AQVString const& media, AQVString const& tableKey)
{
    // A slope of 0 stands for every failure, including the exception raised when even "Default" is
    // missing. The intercept below follows the same rule.
    return Or<std::int64_t>(0, [&] { return FindOsselCompressValue(media, tableKey, "slope"); });
}

std::int64_t APrinterInformation::GetOsselIntercept(AQVString const& media, AQVString const& tableKey)
{
    return Or<std::int64_t>(0, [&] { return FindOsselCompressValue(media, tableKey, "intercept"); });
}

IDyeRegistry* APrinterInformation::GetDyeRegistry()
{
    if (dyeRegistry_ != nullptr)
        return dyeRegistry_;
    // The names are read before the registry is made, so a model without dye descriptions raises
    // here and dyeRegistry_ stays null for the next call.
    AAttribute* node = Node("other-printer-settings dye-descriptions");
    std::vector<AQVString> names;
    node->GetChildNames(names);
    dyeRegistry_ = IDyeRegistry::Create();
    if (dyeRegistry_ == nullptr)
        throw trvutils::AQVInternalException("The dye registry cannot be made");
    for (AQVString const& name : names) {
        // CopyToDictionary hands over a new dictionary; the unique_ptr frees it at the end of each
        // round, also when IDye::Create raises.
        std::unique_ptr<trvutils::ADictionary> description(node->GetNamedChild(name, true)->CopyToDictionary());
        IDye* dye = IDye::Create(name, *description);
        // A description that yields no dye is skipped. For the others, the reference from Create
        // is given up after registration, so from then on the registry has to keep the dye alive.
        if (dye != nullptr) {
            dyeRegistry_->Register(dye);
            dye->Release();
        }
    }
    return dyeRegistry_;
}

std::set<IRasterFormat*> APrinterInformation::GetRasterFormats(IJobSettingsServer*)
{
    struct Candidate {
        AAttributePath path;
        bool specific;
    };
    // The order matters: the colour-mode paths come first and the general path last, because the
    // loop below decides about the general one from what it saw before.
    std::vector<Candidate> candidates;
    NameSet colorModes;
    GetColorModeNames(colorModes);
    for (AQVString const& mode : colorModes)
        candidates.push_back({ColorModeFormatPath(mode), true});
    candidates.push_back({AAttributePath("from-converter format"), false});

    // One format per data-format code: the registry makes a new object on
    // every call, so identity alone would list a format once per node.
    std::map<std::uint32_t, IRasterFormat*> byCode;
    NameSet types;
    GetPaperTypeNames(types);
    for (AQVString const& type : types) {
        NameSet qualities;
        GetPrintQualitiesForPaperType(type, qualities);
        for (AQVString const& quality : qualities) {
            // Not every pairing of paper type and quality has a row in the resolution table; those
            // without one are passed over.
            AAttribute* node = FindNode(GetResolutionPath(type, quality, AQVString()));
            if (node == nullptr)
                continue;
            bool missing = false;
            for (Candidate const& candidate : candidates) {
                bool const has = node->RelativeChildExists(candidate.path, true);
                if (!has) {
                    // Records that some colour mode has no format of its own in this row. For
                    // modes A and B with only A present, A's format is taken and the general one
                    // as well, as B would fall back to it. With both present the general format is
                    // left out.
                    missing = missing || candidate.specific;
                    continue;
                }
                if (!candidate.specific && !missing)
                    continue;
                auto code = static_cast<std::uint32_t>(node->GetIntegerValForChild(candidate.path));
                IRasterFormat* format = ARasterFormatFactory::Instance().CreateRasterFormat(code);
                if (format == nullptr)
                    continue;
                // The key is the code the format itself reports. If that code is already listed,
                // the new object's reference is released, so the map owns exactly one reference
                // per entry.
                if (!byCode.emplace(format->GetDataFormat(), format).second)
                    format->Release();
            }
        }
    }
    std::set<IRasterFormat*> result;
    // The references move from the map to the returned set, and the caller has to release each
    // format.
    for (auto& [code, format] : byCode)
        result.insert(format);
    return result;
}

IRasterFormat* APrinterInformation::GetConverterRasterFormat(AQVString const& media, AQVString const& mode,
                                                             AQVString const& pen, AQVString const& colorMode,
                                                             bool brightwakeActive)
{
    // The quality is mapped before the row is looked up, so the format comes from the row the
    // printer really uses for this mode. A missing row raises here, outside the try.
    AAttribute* node = GetResolutionNode(media, GetMappedPrintQuality(media, mode, pen), pen);
    ARasterFormatFactory& factory = ARasterFormatFactory::Instance();
    IRasterFormat* format = nullptr;
    // A colour mode without an entry of its own is expected, so not-found leads to the general
    // format below. A null from the factory, for a code it does not make, takes the same way.
    try {
        format = factory.CreateRasterFormat(
            static_cast<std::uint32_t>(node->GetIntegerValForChild(ColorModeFormatPath(colorMode))));
    } catch (trvutils::AQVNotFoundException const&) {
        format = nullptr;
    }
    if (format == nullptr)
        format = factory.CreateRasterFormat(
            static_cast<std::uint32_t>(node->GetIntegerValForChild("from-converter format")));
    // 24-bit RGB (data-format code 4 or 8) is widened to RGB in 32-bit
    // pixels (code 0x10) unless the job's brightening is on. The rule goes
    // by the format, not by its code: code 0x10 already is the 32-bit form.
    if (format != nullptr && format->GetName() == AQVString("RasterFormat_RGB24") && !brightwakeActive) {
        // The 24-bit object is given up before the pointer is overwritten; otherwise its reference
        // would be lost. The caller owns the one that is returned.
        format->Release();
        format = factory.CreateRasterFormat(kDataFormatXRGB32);
    }
    return format;
}

IRasterFormat* AQLMPrinterInformation::GetConverterRasterFormat(AQVString const& media, AQVString const& mode,
                                                                AQVString const& pen, AQVString const& colorMode,
                                                                bool brightwakeActive)
{
    // The base class does the whole selection, including the widening to 32-bit pixels, so the
    // filler modification is applied to the final format. The null check is needed because the
    // factory may make no format for the code.
    IRasterFormat* format =
        APrinterInformation::GetConverterRasterFormat(media, mode, pen, colorMode, brightwakeActive);
    if (format != nullptr)
        ARasterFormatFactory::Instance().ModifyRasterFormat(format, kRemoveFillerComponent);
    return format;
}
