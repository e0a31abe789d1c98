/*
 * Answers questions about one print job by looking up settings by code name in the job settings
 * object given to the constructor. A typical getter hands a name to one of the shared readers,
 * which find the setting, take its current value and convert it to a boolean, number, string or
 * code name; the paper and media getters go on to read a named attribute of that value. No result
 * is kept here, so every call looks the setting up again. Where a setting is missing, the readers
 * return false, 0, an empty string or the caller's fallback, which a caller can't tell from a
 * stored value that happens to be the same.
 */
#include <printerdb/AJobSettingsServer.h>

#include <jobsettings/APaperSize.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

#include <algorithm>

using namespace trvutils::codenames;
using trvutils::AQVString;
using trvutils::EnabledState;
using trvutils::ISetting;
using trvutils::ISettingValue;

namespace {

// Stands for "no rectangle" in the attribute readers and in GetPrintablePixelMediaSize.
PMRect const kZeroRect = {0, 0, 0, 0};

// Accepts a null value, so getters can pass the result of CurrentValue straight in. An absent
// attribute and a stored false both give false.
bool BoolAttribute(ISettingValue const* value, char const* key)
{
    bool result = false;
    if (value == nullptr || !value->GetBoolAttribute(AQVString(key), result)) {
        return false;
    }
    return result;
}

// Follows the same null rule as BoolAttribute. A result of 0 means either a stored 0 or an
// attribute that could not be read.
long long IntegerAttribute(ISettingValue const* value, char const* key)
{
    long long result = 0;
    if (value == nullptr || !value->GetIntegerAttribute(AQVString(key), result)) {
        return 0;
    }
    return result;
}

// Returns a fresh empty string on failure instead of the local, so nothing a failed read may have
// written reaches the caller.
AQVString StringAttribute(ISettingValue const* value, char const* key)
{
    AQVString result;
    if (value == nullptr || !value->GetStringAttribute(AQVString(key), result)) {
        return AQVString();
    }
    return result;
}

// Reports through its return value whether the attribute was read, for callers that must tell a
// missing rectangle from an empty one. The output is set in every case, so it may be passed in
// uninitialised.
bool RectAttribute(ISettingValue const* value, char const* key, PMRect& rect)
{
    rect = kZeroRect;
    if (value == nullptr || !value->GetRectAttribute(AQVString(key), rect)) {
        // Clears the output a second time, because the failed read was handed the same rectangle
        // and might have changed part of it.
        rect = kZeroRect;
        return false;
    }
    return true;
}

// Drops the status of the overload above: a missing rectangle comes back as all zeros, with width
// and height 0.
PMRect RectAttribute(ISettingValue const* value, char const* key)
{
    PMRect rect;
    RectAttribute(value, key, rect);
    return rect;
}

// A rectangle's size in pixels at the horizontal resolution, from the origin.
PMRect SizeInPixels(PMRect const& rect, PMResolution const& resolution)
{
    // PMRect lists its edges as top, left, bottom, right, so the height goes third and the width
    // fourth. Coordinates count 72 to the inch: a rectangle 792 high and 612 wide at 600 dpi
    // becomes {0, 0, 6600, 5100}.
    return PMRect{0, 0, (rect.bottom - rect.top) * resolution.hRes / 72.0,
                  (rect.right - rect.left) * resolution.hRes / 72.0};
}

}  // namespace

IJobSettingsServer::~IJobSettingsServer() = default;

IJobSettingsServer* IJobSettingsServer::Create(trvutils::IJobSettings* jobSettings) noexcept
{
    return ASharedObject<AJobSettingsServer>::Create(jobSettings);
}

AJobSettingsServer::AJobSettingsServer(trvutils::IJobSettings* jobSettings) : jobSettings_(jobSettings, true) {}

AJobSettingsServer::~AJobSettingsServer() = default;

// Readers: each starts from the setting of that name and its current value.

ISetting* AJobSettingsServer::Setting(char const* name) const
{
    // The job pointer may be null, in which case every lookup finds nothing and the getters fall
    // back to their defaults.
    trvutils::IJobSettings* job = jobSettings_.Get();
    return job != nullptr ? job->SettingFromCodeName(AQVString(name)) : nullptr;
}

// Null covers two cases, a setting that doesn't exist and a setting without a current value. The
// readers below treat both alike.
ISettingValue* AJobSettingsServer::CurrentValue(char const* name) const
{
    ISetting* setting = Setting(name);
    return setting != nullptr ? setting->GetValue() : nullptr;
}

// True needs all three: a current value, a successful boolean read and a stored true. Settings
// that should count as on when absent can't use this reader; see IsCustomPaperSizeSupported.
bool AJobSettingsServer::BooleanOf(char const* name) const
{
    ISettingValue* value = CurrentValue(name);
    bool result = false;
    return value != nullptr && value->GetBooleanValue(result) && result;
}

// A value that isn't readable as an integer gives 0, the same as a missing setting.
long long AJobSettingsServer::IntegerOf(char const* name) const
{
    ISettingValue* value = CurrentValue(name);
    long long result = 0;
    return value != nullptr && value->GetIntegerValue(result) ? result : 0;
}

AQVString AJobSettingsServer::StringOf(char const* name) const
{
    ISettingValue* value = CurrentValue(name);
    AQVString result;
    return value != nullptr && value->GetStringValue(result) ? result : AQVString();
}

// The fallback replaces an empty code name as well as a missing value, so with a non-empty
// fallback the result is never empty.
AQVString AJobSettingsServer::CodeNameOf(char const* name, char const* fallback) const
{
    ISettingValue* value = CurrentValue(name);
    AQVString codeName = value != nullptr ? value->GetCodeName() : AQVString();
    return codeName.IsEmpty() ? AQVString(fallback) : codeName;
}

// Goes to the setting's default value instead of its current one, so it needs Setting and can't be
// built on CurrentValue.
long long AJobSettingsServer::DefaultIntegerOf(char const* name) const
{
    ISetting* setting = Setting(name);
    ISettingValue* value = setting != nullptr ? setting->GetDefaultValue() : nullptr;
    long long result = 0;
    return value != nullptr && value->GetIntegerValue(result) ? result : 0;
}

// A setting the job doesn't have is reported as not applicable and hidden, which lets IsSupported
// treat absent and hidden settings the same way.
EnabledState AJobSettingsServer::EnabledStateOf(char const* name) const
{
    ISetting* setting = Setting(name);
    return setting != nullptr ? setting->GetEnabledState() : trvutils::kNotApplicableHidden;
}

// Looks at the state only, not at the value. Any state other than not applicable and hidden counts
// as supported.
bool AJobSettingsServer::IsSupported(char const* name) const
{
    return EnabledStateOf(name) != trvutils::kNotApplicableHidden;
}

// Scans all values of the setting for the smallest and largest integer. Both bounds start at 0, so
// the range always includes 0: values -50 to 50 give -50 and 50, while 5 to 10 would give 0 and
// 10. A missing setting, or one without integer values, gives 0 and 0.
void AJobSettingsServer::IntegerRangeOf(char const* name, long long& minimum, long long& maximum) const
{
    minimum = 0;
    maximum = 0;
    ISetting* setting = Setting(name);
    if (setting == nullptr) {
        return;
    }
    for (ISettingValue* value : setting->GetAllValues(true).values) {
        long long number = 0;
        // Entries that are null or not integers are passed over and don't affect the bounds.
        if (value != nullptr && value->GetIntegerValue(number)) {
            minimum = std::min(minimum, number);
            maximum = std::max(maximum, number);
        }
    }
}

ISettingValue* AJobSettingsServer::GetColorSyncProfileSetting()
{
    return CurrentValue(kQVColorSyncProfile);
}

ISettingValue* AJobSettingsServer::GetMediaTypeSetting()
{
    return CurrentValue(kQVPaperType);
}

ISettingValue* AJobSettingsServer::GetSelectedMediaSizeSetting()
{
    return CurrentValue(kQVSelectedPhysicalPaperSize);
}

ISettingValue* AJobSettingsServer::GetPhysicalMediaSizeSetting()
{
    return CurrentValue(kQVPhysicalPaperSize);
}

ISettingValue* AJobSettingsServer::GetLogicalMediaSizeSetting()
{
    return CurrentValue(kQVPaperInfo);
}

ISettingValue* AJobSettingsServer::GetMediaSourceSetting()
{
    return CurrentValue("TRVPaperSource");
}

// Paper sizes.

bool AJobSettingsServer::IsCustomPaperSizeSupported()
{
    // Missing means yes here, the reverse of BooleanOf: only a value that reads as a boolean false
    // gives false.
    ISettingValue* value = CurrentValue(kQVIsCustomPaperSizeSupported);
    bool result = false;
    return value == nullptr || !value->GetBooleanValue(result) || result;
}

AQVString AJobSettingsServer::GetLogicalMediaSizeCodeName()
{
    return CodeNameOf(kQVPaperInfo);
}

AQVString AJobSettingsServer::GetLogicalMediaSizePPDName()
{
    // Prefers the "PPD-name" attribute and uses the value's own code name when that attribute is
    // absent or empty. The null check has to come first because the code name is read from the
    // value directly.
    ISettingValue* value = GetLogicalMediaSizeSetting();
    if (value == nullptr) {
        return AQVString();
    }
    AQVString name = StringAttribute(value, "PPD-name");
    return name.IsEmpty() ? value->GetCodeName() : name;
}

PMRect AJobSettingsServer::GetLogicalPaperRect()
{
    PMRect rect;
    // Unlike the physical and selected paper rectangles, which turn into zeros when unreadable,
    // this one throws. Callers must be ready for the exception when the logical size is missing or
    // has no "PaperRect".
    if (!RectAttribute(GetLogicalMediaSizeSetting(), "PaperRect", rect)) {
        throw trvutils::AQVBadParameterException(
            "Value in logical media size setting \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tdoesn't match to APaperSize", __LINE__,
            __FILE__);
    }
    return rect;
}

bool AJobSettingsServer::GetLogicalMediaSizeIsCustom()
{
    return BoolAttribute(GetLogicalMediaSizeSetting(), "IsCustom");
}

AQVString AJobSettingsServer::GetPhysicalMediaSizeCodeName()
{
    return CodeNameOf(kQVPhysicalPaperSize);
}

PMRect AJobSettingsServer::GetPhysicalPaperRect()
{
    return RectAttribute(GetPhysicalMediaSizeSetting(), "PaperRect");
}

PMRect AJobSettingsServer::GetPhysicalPaperRectInPixels(PMResolution const& resolution)
{
    // Scales each edge and so keeps the paper's offset from the origin, while the page version
    // below moves the rectangle to 0, 0. A top edge of -18 at 600 dpi becomes -150.
    PMRect rect = GetPhysicalPaperRect();
    double const scale = resolution.hRes / 72.0;
    rect.top *= scale;
    rect.left *= scale;
    rect.bottom *= scale;
    rect.right *= scale;
    return rect;
}

PMRect AJobSettingsServer::GetPhysicalPageRect()
{
    return RectAttribute(GetPhysicalMediaSizeSetting(), "PageRect");
}

PMRect AJobSettingsServer::GetPhysicalPageRectInPixels(PMResolution const& resolution)
{
    // Only the size survives: the page's own top and left are subtracted before scaling.
    return SizeInPixels(GetPhysicalPageRect(), resolution);
}

// Builds a copy of the physical paper size with its height and width held within the limits and
// its rectangles rebuilt from the margins. In limits, top and left are the smallest height and
// width, bottom and right the largest. Returns null when the job has no physical paper size.
ISettingValue* AJobSettingsServer::CreateAdjustedPaperSize(PMRect const& limits, PMRect const& margins)
{
    ISettingValue* physical = GetPhysicalMediaSizeSetting();
    if (physical == nullptr) {
        return nullptr;
    }
    PMRect const paperRect = RectAttribute(physical, "PaperRect");
    double const height = paperRect.bottom - paperRect.top;
    double const width = paperRect.right - paperRect.left;
    // The minimum is tested first, then the maximum caps the rest. With limits {144, 216, 720,
    // 576}, paper 792 high and 612 wide becomes 720 by 576, and a height of 100 would be raised to
    // 144.
    double const newHeight = limits.top > height ? limits.top : std::min(limits.bottom, height);
    double const newWidth = limits.left > width ? limits.left : std::min(limits.right, width);

    // Puts the origin at the corner inside the top and left margins, so the paper starts at
    // negative coordinates. A size of 720 by 576 with margins of 18 gives {-18, -18, 702, 558}.
    PMRect const paper = {-margins.top, -margins.left, newHeight - margins.top, newWidth - margins.left};
    // Top and left stay as the physical size has them; only the far edges move. Continuing the
    // example, bottom is 702 - 18 = 684 and right is 558 - 18 = 540.
    PMRect page = RectAttribute(physical, "PageRect");
    page.bottom = paper.bottom - margins.bottom;
    page.right = paper.right - margins.right;

    trvutils::ADictionary attributes;
    trvutils::APaperSize::WriteRectAttributes(attributes, paper, page);
    // The new rectangles go into a clone, so the job's own physical paper size keeps its values.
    return physical->CloneWithAttributes(attributes, nullptr, 0);
}

PMRect AJobSettingsServer::GetPrintablePixelMediaSize(PMResolution const& resolution, PMRect const& limits,
                                                      PMRect const& margins)
{
    // Holds the clone while its page rectangle is copied out. A null clone needs no test of its
    // own, since RectAttribute returns false for null and the result is then the zero rectangle.
    ASharedObjectPtr<ISettingValue> adjusted(CreateAdjustedPaperSize(limits, margins), false);
    PMRect page;
    if (!RectAttribute(adjusted.Get(), "PageRect", page)) {
        return kZeroRect;
    }
    // A page of 684 by 540 at the origin gives {0, 0, 2850, 2250} at 300 dpi.
    return SizeInPixels(page, resolution);
}

bool AJobSettingsServer::GetPhysicalMediaSizeIsCustom()
{
    return BoolAttribute(GetPhysicalMediaSizeSetting(), "IsCustom");
}

bool AJobSettingsServer::GetPhysicalMediaSizeBanner()
{
    return BoolAttribute(GetPhysicalMediaSizeSetting(), "Banner");
}

bool AJobSettingsServer::GetPhysicalMediaSizeFullBleed()
{
    return BoolAttribute(GetPhysicalMediaSizeSetting(), "FullBleed");
}

AQVString AJobSettingsServer::GetSelectedMediaSizeCodeName()
{
    return CodeNameOf(kQVSelectedPhysicalPaperSize);
}

PMRect AJobSettingsServer::GetSelectedPaperRect()
{
    return RectAttribute(GetSelectedMediaSizeSetting(), "PaperRect");
}

PMRect AJobSettingsServer::GetSelectedPageRect()
{
    return RectAttribute(GetSelectedMediaSizeSetting(), "PageRect");
}

// Paper type, source and colour profile.

AQVString AJobSettingsServer::GetMediaTypeCodeName()
{
    ISettingValue* value = GetMediaTypeSetting();
    if (value == nullptr) {
        return AQVString();
    }
    // A custom type is named by its "OriginalMediaName" attribute. If that is absent the result is
    // empty; the code name isn't used in its place.
    return GetMediaTypeIsCustom() ? StringAttribute(value, "OriginalMediaName") : value->GetCodeName();
}

PMRect AJobSettingsServer::GetMediaTypeMarginLimitation()
{
    return RectAttribute(GetMediaTypeSetting(), "MarginLimitaion");
}

bool AJobSettingsServer::GetMediaTypeIsCustom()
{
    return BoolAttribute(GetMediaTypeSetting(), "IsCustom");
}

AQVString AJobSettingsServer::GetMediaTypeDeviceID()
{
    return StringAttribute(GetMediaTypeSetting(), "DeviceID");
}

bool AJobSettingsServer::GetMediaTypeBlackInk()
{
    return BoolAttribute(GetMediaTypeSetting(), "BlackInk");
}

AQVString AJobSettingsServer::GetMediaSourceCodeName()
{
    return CodeNameOf("TRVPaperSource");
}

long long AJobSettingsServer::GetColorSyncProfileID()
{
    return IntegerAttribute(GetColorSyncProfileSetting(), "ID");
}

AQVString AJobSettingsServer::GetColorSyncProfileQualifier()
{
    return StringAttribute(GetColorSyncProfileSetting(), "Qualifier");
}

// Named choices.

AQVString AJobSettingsServer::GetPageOrientation()
{
    // The fallbacks in this group are code names themselves, so callers can compare the result
    // without a separate test for a missing setting.
    return CodeNameOf(kQVPageOrientation, "portrait");
}

AQVString AJobSettingsServer::GetPenConfig()
{
    return CodeNameOf(kQVPenConfig, "black-and-color");
}

AQVString AJobSettingsServer::GetPrintQuality()
{
    return CodeNameOf(kQVPrintQuality, "normal");
}

AQVString AJobSettingsServer::GetAdjustedPrintQuality()
{
    return CodeNameOf(kQVAdjustedPrintQuality, "normal");
}

AQVString AJobSettingsServer::GetColorMode()
{
    return CodeNameOf("TRVColorMode", "tintevar");
}

AQVString AJobSettingsServer::GetColorOptions()
{
    return CodeNameOf("TRVColorOptions", "tintevar");
}

bool AJobSettingsServer::IsGrayscaleColorMode()
{
    // Together with IsColorColorMode this sorts modes by two separate lists. A mode on neither
    // list is false for both, so one can't stand in for the negation of the other.
    AQVString const mode = GetColorMode();
    return mode == AQVString("grayscale") || mode == AQVString("black-and-white") || mode == AQVString("true-black");
}

bool AJobSettingsServer::IsColorColorMode()
{
    // GetColorMode falls back to "tintevar", which is on this list, so a job without a colour mode
    // counts as colour.
    AQVString const mode = GetColorMode();
    return mode == AQVString("tintevar") || mode == AQVString("colorsync") ||
        mode == AQVString("application-managed") || mode == AQVString("AdobeRGB");
}

AQVString AJobSettingsServer::GetAMCColorModeType()
{
    return CodeNameOf(kQVAMCColorModeType, "unknown");
}

AQVString AJobSettingsServer::GetGrayscaleMode()
{
    return CodeNameOf(kQVGrayscaleMode, "high-quality");
}

bool AJobSettingsServer::GetSupportedE2C2()
{
    return BooleanOf("QVSupportedE2C2");
}

AQVString AJobSettingsServer::GetAP_ColorMatchingMode()
{
    // At or below this system version the setting isn't looked up at all. The answer equals the
    // fallback used on newer systems, so callers see one value for both cases.
    if (trvutils::GetSystemVersion() <= 0x103F) {
        return AQVString("AP_Driver_Unsupported");
    }
    return CodeNameOf(kQV_AP_ColorMatching, "AP_Driver_Unsupported");
}

bool AJobSettingsServer::GetDuplexSetting()
{
    // Compares the code name instead of reading a boolean, so only the exact name "true" means
    // duplex.
    return CodeNameOf(kQVDuplex) == AQVString("true");
}

long long AJobSettingsServer::GetTumbleMode()
{
    return IntegerOf(kQVTumbleMode);
}

AQVString AJobSettingsServer::GetDuplexFeedSetting()
{
    return CodeNameOf(kQVDuplexFeed, "automatic");
}

AQVString AJobSettingsServer::GetBindingMode()
{
    return CodeNameOf(kQVBindingMode, "booklet");
}

// Colour levels.

long long AJobSettingsServer::GetBrightnessLevelSetting()
{
    // As with the other level getters, 0 is returned both for a stored 0 and for a setting the job
    // lacks.
    return IntegerOf(kQVBrightness);
}
long long AJobSettingsServer::GetSaturationLevelSetting()
{
    return IntegerOf(kQVSaturation);
}
long long AJobSettingsServer::GetColorToneLevelSetting()
{
    return IntegerOf(kQVColorTone);
}
long long AJobSettingsServer::GetCyanAdjustmentLevelSetting()
{
    return IntegerOf(kQVCyanAdjustment);
}
long long AJobSettingsServer::GetMagentaAdjustmentLevelSetting()
{
    return IntegerOf(kQVMagentaAdjustment);
}
long long AJobSettingsServer::GetYellowAdjustmentLevelSetting()
{
    return IntegerOf(kQVYellowAdjustment);
}
long long AJobSettingsServer::GetBlackAdjustmentLevelSetting()
{
    return IntegerOf(kQVBlackAdjustment);
}
long long AJobSettingsServer::GetRedAdjustmentLevelSetting()
{
    return IntegerOf(kQVRedAdjustment);
}
long long AJobSettingsServer::GetGreenAdjustmentLevelSetting()
{
    return IntegerOf(kQVGreenAdjustment);
}
long long AJobSettingsServer::GetBlueAdjustmentLevelSetting()
{
    return IntegerOf(kQVBlueAdjustment);
}
long long AJobSettingsServer::GetBrightnessDefaultLevelSetting()
{
    // Uses the same setting name as the current-level getter but reads the default value, so the
    // two can be compared to see whether a level was changed.
    return DefaultIntegerOf(kQVBrightness);
}
long long AJobSettingsServer::GetSaturationDefaultLevelSetting()
{
    return DefaultIntegerOf(kQVSaturation);
}
long long AJobSettingsServer::GetColorToneDefaultLevelSetting()
{
    return DefaultIntegerOf(kQVColorTone);
}
long long AJobSettingsServer::GetCyanDefaultAdjustmentLevelSetting()
{
    return DefaultIntegerOf(kQVCyanAdjustment);
}

long long AJobSettingsServer::GetMagentaDefaultAdjustmentLevelSetting()
{
    return DefaultIntegerOf(kQVMagentaAdjustment);
}

long long AJobSettingsServer::GetYellowDefaultAdjustmentLevelSetting()
{
    return DefaultIntegerOf(kQVYellowAdjustment);
}

long long AJobSettingsServer::GetBlackDefaultAdjustmentLevelSetting()
{
    return DefaultIntegerOf(kQVBlackAdjustment);
}

void AJobSettingsServer::GetCyanAdjustmentLevelRange(long long& minimum, long long& maximum)
{
    // The bounds always enclose 0, because IntegerRangeOf starts from it. The other three range
    // getters behave the same way.
    IntegerRangeOf(kQVCyanAdjustment, minimum, maximum);
}

void AJobSettingsServer::GetMagentaAdjustmentLevelRange(long long& minimum, long long& maximum)
{
    IntegerRangeOf(kQVMagentaAdjustment, minimum, maximum);
}

void AJobSettingsServer::GetYellowAdjustmentLevelRange(long long& minimum, long long& maximum)
{
    IntegerRangeOf(kQVYellowAdjustment, minimum, maximum);
}

void AJobSettingsServer::GetBlackAdjustmentLevelRange(long long& minimum, long long& maximum)
{
    IntegerRangeOf(kQVBlackAdjustment, minimum, maximum);
}

long long AJobSettingsServer::GetInkDensityLevelSetting()
{
    return IntegerOf(kQVInkDensity);
}
long long AJobSettingsServer::GetInkDryTimeSetting()
{
    return IntegerOf(kQVDryTime);
}

// Image enhancements and output.

AQVString AJobSettingsServer::GetDigitalFlashSetting()
{
    // A job without this setting reads as "off", as do the other enhancements in this group.
    return CodeNameOf(kQVDigitalFlash, "off");
}
AQVString AJobSettingsServer::GetContrastEnhanceSetting()
{
    return CodeNameOf(kQVContrastEnhance, "off");
}
AQVString AJobSettingsServer::GetPellucineSetting()
{
    return CodeNameOf(kQVPellucine, "off");
}
AQVString AJobSettingsServer::GetRedEyeSetting()
{
    return CodeNameOf(kQVRedEye, "off");
}
AQVString AJobSettingsServer::GetSmoothingSetting()
{
    return CodeNameOf(kQVSmoothing, "off");
}
AQVString AJobSettingsServer::GetSharpnessSetting()
{
    return CodeNameOf(kQVSharpness, "off");
}
AQVString AJobSettingsServer::GetEdgeControlSetting()
{
    return CodeNameOf(kQVEdgeControl, "off");
}
bool AJobSettingsServer::GetResolutionEnhancement()
{
    return BooleanOf(kQVResolutionEnhancement);
}
bool AJobSettingsServer::GetEconoMode()
{
    return BooleanOf(kQVEconoMode);
}
bool AJobSettingsServer::GetLossLessCompression()
{
    return BooleanOf(kQVLosslessCompression);
}

AQVString AJobSettingsServer::GetCompressionSetting()
{
    // The fallback must keep this exact spelling and case, since callers receive it as an ordinary
    // code name.
    return CodeNameOf(kQVCompression, "Automatic-Compression");
}

long long AJobSettingsServer::GetTotalSidesImaged()
{
    return IntegerOf(kQVTotalSidesImaged);
}
AQVString AJobSettingsServer::GetDocumentName()
{
    // Empty when the job carries no readable document name.
    return StringOf(kQVDocumentName);
}
bool AJobSettingsServer::GetTwoSidedMargins()
{
    return BooleanOf(kQVTwoSidedMargins);
}
bool AJobSettingsServer::GetPrintToDisk()
{
    return BooleanOf(kQVPrintToDisk);
}
bool AJobSettingsServer::GetDumpRawImage()
{
    return BooleanOf(kQVDumpRawImage);
}
bool AJobSettingsServer::GetDontSendPCLToDevice()
{
    return BooleanOf(kQVDontSendPCL);
}

// Device features.

bool AJobSettingsServer::GetMediaWidthSensorSupport()
{
    // Support comes from the enabled state and the getter below reads the value. Neither checks
    // the other, so a caller that needs both facts has to ask both. Quiet mode, mirror flip and
    // bottom margin are paired the same way.
    return IsSupported(kQVAutoWidthSensor);
}
bool AJobSettingsServer::GetMediaWidthSensor()
{
    return BooleanOf(kQVAutoWidthSensor);
}
bool AJobSettingsServer::GetQuietModeSupport()
{
    return IsSupported(kQVQuietMode);
}
bool AJobSettingsServer::GetQuietMode()
{
    return BooleanOf(kQVQuietMode);
}
bool AJobSettingsServer::GetMirrorFlipSupport()
{
    return IsSupported(kQVMirrorFlip);
}
bool AJobSettingsServer::GetMirrorFlipSetting()
{
    return BooleanOf(kQVMirrorFlip);
}
bool AJobSettingsServer::GetAutoDuplexerInstalled()
{
    return BooleanOf(kQVAutoDuplexerInstalled);
}
bool AJobSettingsServer::GetLowerTrayInstalled()
{
    return BooleanOf(kQVLowerTrayInstalled);
}
bool AJobSettingsServer::GetRollFeederInstalled()
{
    return BooleanOf(kQVRollFeederInstalled);
}
bool AJobSettingsServer::GetManualBorderless()
{
    return BooleanOf(kQVManualBorderless);
}

// Gives the factor by which the selected page must grow to cover the physical page plus the extra
// size in both directions, and never less than 1.0. For a selected page 756 high and 576 wide on a
// physical page of 792 by 612 without extras, the ratios are about 1.048 and 1.0625, so the result
// is 1.0625.
double AJobSettingsServer::GetManualBorderlessResolutionAdjustment(double extraWidth, double extraHeight)
{
    try {
        PMRect selected;
        PMRect physical;
        // Both page rectangles are needed for a ratio; if either can't be read, the answer is no
        // scaling.
        if (!RectAttribute(GetSelectedMediaSizeSetting(), "PageRect", selected) ||
            !RectAttribute(GetPhysicalMediaSizeSetting(), "PageRect", physical)) {
            return 1.0;
        }
        double const selectedHeight = selected.bottom - selected.top;
        double const selectedWidth = selected.right - selected.left;
        double vertical = 1.0;
        // A height of 0 or less would make the division meaningless, so that direction keeps the
        // neutral 1.0.
        if (selectedHeight > 0) {
            vertical = std::max(1.0, (physical.bottom - physical.top + extraHeight) / selectedHeight);
        }
        double horizontal = 1.0;
        if (selectedWidth > 0) {
            horizontal = (physical.right - physical.left + extraWidth) / selectedWidth;
        }
        // The larger ratio wins so that neither direction falls short. The vertical ratio is
        // already at least 1.0, which is why the horizontal one needs no lower bound of its own.
        return std::max(vertical, horizontal);
    } catch (...) {
        // An exception raised while reading the settings ends here as "no scaling" and doesn't
        // reach the caller.
        return 1.0;
    }
}

long long AJobSettingsServer::GetOversprayScale()
{
    return IntegerOf(kQVOversprayScaling);
}
bool AJobSettingsServer::GetMaximumDetail()
{
    return BooleanOf(kQVMaximumDetail);
}
bool AJobSettingsServer::GetBrightwakeIsActive()
{
    return BooleanOf(kQVBrightwakeIsActive);
}
bool AJobSettingsServer::GetMinimizeBottomMarginSupport()
{
    // Decided by the enabled state alone, so it can be true while GetMinimizeBottomMargin is
    // false.
    return IsSupported(kQVMinimizeBottomMargin);
}
bool AJobSettingsServer::GetMinimizeBottomMargin()
{
    return BooleanOf(kQVMinimizeBottomMargin);
}
