// The value kind of an attribute read from a PPD, by keyword.
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/PPDStatement.h>

#include <map>
#include <string>

namespace PPDGeneration {

// Matches the whole keyword, case included, against a fixed table: "ColorDevice" gives 3 and
// "PCFileName" gives 1, while "colordevice" is not found and gets kInvocationValue. A new keyword
// therefore needs an entry only when its kind differs from that fallback.
std::int32_t IPPDAttribute::ValueKindForKeyword(AQVString const& keyword)
{
    // Built once, on the first call, and only read afterwards. A keyword listed twice would
    // silently keep its first kind, because the map drops later duplicates.
    static std::map<std::string, std::int32_t> const kKinds = {
        {"PPD-Adobe", 1},
        {"FormatVersion", 1},
        {"FileVersion", 1},
        {"LanguageEncoding", 3},
        {"LanguageVersion", 3},
        {"cupsLanguages", 1},
        {"PCFileName", 1},
        {"LanguageLevel", 1},
        {"PSVersion", 1},
        {"cupsVersion", 3},
        {"cupsManualCopies", 3},
        {"Manufacturer", 1},
        {"Product", 1},
        {"TRVProductName", 1},
        {"ModelName", 1},
        {"NickName", 1},
        {"ShortNickName", 1},
        {"cupsFilter", 1},
        {"APPrinterPreset", 0},
        {"TRVPrinterFile", 1},
        {"TRVSettingsCache", 1},
        {"APPrinterIconPath", 1},
        {"QVPrinterIconPath", 1},
        {"APDialogExtension", 1},
        {"DefaultColorSpace", 1},
        {"QVPDEPanel", 0},
        {"QVPDEController", 0},
        {"APPrinterUtilityPath", 1},
        {"APPrinterLowInkTool", 1},
        {"BPEAPPrinterUtilityToolTip", 1},
        {"APScanAppBundleID", 1},
        {"APAutoSetupTool", 1},
        {"ColorDevice", 3},
        {"CustomPageSize", 0},
        {"ParamCustomPageSize", 3},
        {"CustomPageRegion", 0},
        {"MaxMediaWidth", 1},
        {"MaxMediaHeight", 1},
        {"CenterRegistered", 3},
        {"HWMargins", 3},
        {"DefaultOutputOrder", 3},
        {"Font", 3},
        {"APDuplexRequiresFlippedMargin", 3},
        {"cupsFlipDuplex", 3},
        {"cupsICCQualifier3", 3},
        {"cupsICCProfile", 0},
        {"cupsIPPReasons", 0},
        {"cupsPageSizeCategory", 0},
    };
    char const* text = keyword.GetUTF8String();
    // The map is searched by std::string, which must not be built from a null pointer, so a
    // keyword without text is looked up as an empty one.
    auto found = kKinds.find(text ? text : "");
    return found == kKinds.end() ? kInvocationValue : found->second;
}

}  // namespace PPDGeneration
