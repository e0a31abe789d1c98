// Print qualities, print modes and the resolution table.
#include <printerinfo/APrinterInformation.h>

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <cstdio>

using trvutils::AQVString;

namespace {

// Answers questions about print qualities, print modes and resolutions from the model's database
// nodes. Quality settings are read below this path, while resolutions come from a table keyed by
// the paper type's PCL media code and then by the mode. The resolution getters share one path
// builder and one pair reader and differ in the section and keys they pass. The set of quality
// names is cached in the object and also serves to check the qualities listed by a paper type.
char const* const kQualities = "job-template custom QVPrintQualities";

}  // namespace

void APrinterInformation::GetPrintQualityNames(NameSet& names)
{
    // Emptiness doubles as the "not read yet" mark, so a model without qualities is read again on
    // each call. Once filled, the cache replaces whatever the caller's set held.
    if (printQualityNames_.empty()) {
        GetChildNamesExceptDefault(kQualities, names);
        printQualityNames_ = names;
    } else {
        names = printQualityNames_;
    }
}

// Adds to names without clearing it first. When a listed quality is unknown to the model this
// raises, and names inserted before that point stay in the set.
void APrinterInformation::GetPrintQualitiesForPaperType(AQVString const& media, NameSet& names)
{
    NameSet all;
    GetPrintQualityNames(all);
    AAttributePath path("job-template custom PMPaperType");
    path.AddPathComponent(media);
    path.AddPathComponent("print-quality");
    std::vector<AAttribute*> children;
    Node(path)->GetChildrenByOrder(children);
    for (AAttribute* child : children) {
        AQVString name = child->GetName();
        // Skipped ahead of the check below, since the model-wide list is read without its default
        // entry and "Default" would be taken for an invalid quality.
        if (name == AQVString("Default"))
            continue;
        if (all.count(name) == 0)
            throw trvutils::AQVNotFoundException(
                "Invalid print quality found in a paper type's list of supported qualities in "
                "APrinterInformation::GetPrintQualitiesForPaperType");
        names.insert(name);
    }
}

void APrinterInformation::GetColorModeNames(NameSet& names)
{
    GetChildNamesExceptDefault("job-template custom QVColorModes", names);
}

void APrinterInformation::GetPenConfigurationNames(NameSet& names)
{
    GetChildNamesExceptDefault("job-template custom QVPenConfigurations", names);
}

AAttribute* APrinterInformation::GetPrintQualityNode(AQVString const& quality)
{
    return Node(kQualities)->GetNamedChild(quality, true);
}

std::int64_t APrinterInformation::GetQualityMode(AQVString const& quality)
{
    return GetPrintQualityNode(quality)->GetIntegerValForChild("QVQualityMode");
}

std::int64_t APrinterInformation::GetRenderModeQuality(AQVString const& quality)
{
    return GetPrintQualityNode(quality)->GetIntegerValForChild("RMQualityMode");
}

AQVString APrinterInformation::GetPDLQualityCommand(AQVString const& quality)
{
    // A quality without a command, or one that does not exist, gives an empty string rather than
    // an exception. The two integer getters above let the failure through.
    try {
        return GetPrintQualityNode(quality)->GetChildStringVal("PDLQualityCommand");
    } catch (...) {
        return AQVString();
    }
}

void APrinterInformation::GetNUVELQualityForPrintQuality()
{
    // Calling this on the base class is an error by design: it raises unconditionally.
    throw trvutils::AQVInternalException("APrinterInformation::GetNUVELQualityForPrintQuality called");
}

std::int64_t APrinterInformation::GetPCLMediaType(AQVString const& media)
{
    return GetPaperTypeDataNode(media)->GetIntegerValForChild("PCL-Media-Type");
}

AAttributePath APrinterInformation::GetResolutionPath(AQVString const& media, AQVString const& mode,
                                                      AQVString const& pen)
{
    // The prefix has 23 characters and a 64-bit number at most 20 with its sign, so 44 bytes with
    // the terminator fit into 64.
    char number[64];
    std::snprintf(number, sizeof number, "media-type-type-number-%lld", static_cast<long long>(GetPCLMediaType(media)));
    // For media code 2 and mode "Normal" the path is "renderer-info resolutions
    // media-type-type-number-2 Normal". Paper types that share a PCL code therefore share their
    // table rows.
    AAttributePath path("renderer-info resolutions");
    path.AddPathComponent(number);
    path.AddPathComponent(mode);
    return path;
}

AAttribute* APrinterInformation::GetResolutionNode(AQVString const& media, AQVString const& mode, AQVString const& pen)
{
    return Node(GetResolutionPath(media, mode, pen));
}

AQVString APrinterInformation::GetMappedPrintQuality(AQVString const& media, AQVString const& quality,
                                                     AQVString const& pen)
{
    // The mapping is optional. A missing row, a missing entry or a failed read all lead to the
    // caller's own quality, so the result can be used as a mode without a check.
    try {
        AAttribute* node = GetResolutionNode(media, quality, pen);
        if (node->IsNamedChildAvailable("mapped-print-quality", true))
            return node->GetChildStringVal("mapped-print-quality");
    } catch (...) {
    }
    return quality;
}

PMResolution APrinterInformation::GetResolutionPair(AQVString const& media, AQVString const& mode, AQVString const& pen,
                                                    AQVString const& section, AQVString const& horizontalKey,
                                                    AQVString const& verticalKey)
{
    // Both values are read relative to one row, for example "from-converter horizontal-res" and
    // "from-converter vertical-res". The database holds integers, and they are widened to double
    // for PMResolution. A missing row or value raises, as there is no default here.
    AAttribute* node = GetResolutionNode(media, mode, pen);
    AAttributePath h(section);
    h.AddPathComponent(horizontalKey);
    AAttributePath v(section);
    v.AddPathComponent(verticalKey);
    return {static_cast<double>(node->GetIntegerValForChild(h)), static_cast<double>(node->GetIntegerValForChild(v))};
}

PMResolution APrinterInformation::GetInputResolutionFor(AQVString const& media, AQVString const& quality,
                                                        AQVString const& pen)
{
    // The stage of the pipeline selects the section: input to the converter here, then
    // "to-renderer" for the K plane and "to-device" for CMY output in the next two getters.
    return GetResolutionPair(media, quality, pen, "from-converter", "horizontal-res", "vertical-res");
}

PMResolution APrinterInformation::GetInputKResolutionFor(AQVString const& media, AQVString const& quality,
                                                         AQVString const& pen)
{
    return GetResolutionPair(media, quality, pen, "to-renderer", "horizontal-res-K", "vertical-res-K");
}

PMResolution APrinterInformation::GetOutputCMYResolutionFor(AQVString const& media, AQVString const& quality,
                                                            AQVString const& pen)
{
    return GetResolutionPair(media, quality, pen, "to-device", "horizontal-res-CMY", "vertical-res-CMY");
}

void APrinterInformation::GetReportedOutputResolution(AQVString const&, AQVString const&, NameList const& axisValues,
                                                      AQVString& text)
{
    try {
        AAttribute* matrix = Node("other-printer-settings supports-resolutions-reporting output-render-resolutions");
        AAttribute* cell = matrix->GetMatrixCell(axisValues);
        // text is assigned last, after the node, the cell and the value have been read, so a
        // failure on the way leaves the caller's string as it was.
        text = cell->GetValue(true).GetString();
    } catch (...) {
        // Not reported: the text stays.
    }
}
