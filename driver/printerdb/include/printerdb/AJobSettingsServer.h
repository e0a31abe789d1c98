// The job-settings server over one job's settings: each operation reads one
// fixed setting afresh and converts its value to a plain result.
#ifndef PRINTERDB_AJOBSETTINGSSERVER_H
#define PRINTERDB_AJOBSETTINGSSERVER_H

#include <printerdb/IJobSettingsServer.h>

#include <jobsettings/IJobSettings.h>
#include <trvutils/ASharedObject.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {
// Both classes are declared in the namespace that trvutils:: resolves to here. Declared in any
// other namespace they would be new, unrelated types and the signatures below would no longer
// match. Pointers to them are all this header needs, so forward declarations are enough.
class ISetting;
class ISettingValue;
}  // namespace com_trv_cups_disc_printer_util_1_0_0

// Answers typed questions about one job's print settings from a held job-settings object. The
// public operations come from the interface, and the private helpers split the work by result
// type: they take a setting's name and give its boolean, integer, string, code name, default,
// range or enabled state. Because values are read at each call and not cached here, a later answer
// can differ once the job settings change. Retain and Release are not implemented at this level,
// so the class stays abstract and a derived class has to supply the counting before a server can
// be made.
class AJobSettingsServer : public IJobSettingsServer {
public:
    bool IsCustomPaperSizeSupported() override;
    trvutils::AQVString GetLogicalMediaSizeCodeName() override;
    trvutils::AQVString GetLogicalMediaSizePPDName() override;
    // Unlike operations that fall back to a fixed result, this one can raise, so callers need to
    // be ready for an exception.
    PMRect GetLogicalPaperRect() override;
    bool GetLogicalMediaSizeIsCustom() override;
    trvutils::AQVString GetPhysicalMediaSizeCodeName() override;
    PMRect GetPhysicalPaperRect() override;
    // Both axes are scaled by the horizontal resolution. At 600 by 300 dpi, a paper of 612 by 792
    // points comes to 612 / 72 * 600 = 5100 by 792 / 72 * 600 = 6600 pixels, not 3300 high.
    PMRect GetPhysicalPaperRectInPixels(PMResolution const& resolution) override;
    PMRect GetPhysicalPageRect() override;
    PMRect GetPhysicalPageRectInPixels(PMResolution const& resolution) override;
    // The limits are four bounds packed into a PMRect, not an area on the page, so insetting or
    // offsetting them like a rectangle would give nonsense.
    PMRect GetPrintablePixelMediaSize(PMResolution const& resolution, PMRect const& limits,
                                      PMRect const& margins) override;
    bool GetPhysicalMediaSizeIsCustom() override;
    bool GetPhysicalMediaSizeBanner() override;
    bool GetPhysicalMediaSizeFullBleed() override;
    trvutils::AQVString GetSelectedMediaSizeCodeName() override;
    PMRect GetSelectedPaperRect() override;
    PMRect GetSelectedPageRect() override;
    trvutils::AQVString GetMediaTypeCodeName() override;
    PMRect GetMediaTypeMarginLimitation() override;
    bool GetMediaTypeIsCustom() override;
    trvutils::AQVString GetMediaTypeDeviceID() override;
    bool GetMediaTypeBlackInk() override;
    trvutils::AQVString GetMediaSourceCodeName() override;
    long long GetColorSyncProfileID() override;
    trvutils::AQVString GetColorSyncProfileQualifier() override;
    trvutils::AQVString GetPageOrientation() override;
    trvutils::AQVString GetPenConfig() override;
    trvutils::AQVString GetPrintQuality() override;
    trvutils::AQVString GetAdjustedPrintQuality() override;
    trvutils::AQVString GetColorMode() override;
    trvutils::AQVString GetColorOptions() override;
    bool IsGrayscaleColorMode() override;
    bool IsColorColorMode() override;
    trvutils::AQVString GetAMCColorModeType() override;
    trvutils::AQVString GetGrayscaleMode() override;
    bool GetSupportedE2C2() override;
    trvutils::AQVString GetAP_ColorMatchingMode() override;
    bool GetDuplexSetting() override;
    long long GetTumbleMode() override;
    trvutils::AQVString GetDuplexFeedSetting() override;
    trvutils::AQVString GetBindingMode() override;
    long long GetBrightnessLevelSetting() override;
    long long GetSaturationLevelSetting() override;
    long long GetColorToneLevelSetting() override;
    long long GetCyanAdjustmentLevelSetting() override;
    long long GetMagentaAdjustmentLevelSetting() override;
    long long GetYellowAdjustmentLevelSetting() override;
    long long GetBlackAdjustmentLevelSetting() override;
    long long GetRedAdjustmentLevelSetting() override;
    long long GetGreenAdjustmentLevelSetting() override;
    long long GetBlueAdjustmentLevelSetting() override;
    // Default levels exist for brightness, saturation, colour tone, cyan, magenta, yellow and
    // black; red, green and blue have a current level only.
    long long GetBrightnessDefaultLevelSetting() override;
    long long GetSaturationDefaultLevelSetting() override;
    long long GetColorToneDefaultLevelSetting() override;
    long long GetCyanDefaultAdjustmentLevelSetting() override;
    long long GetMagentaDefaultAdjustmentLevelSetting() override;
    long long GetYellowDefaultAdjustmentLevelSetting() override;
    long long GetBlackDefaultAdjustmentLevelSetting() override;
    // Both arguments are outputs. Since the range has to include 0, bounds of 10 to 50 are
    // reported as 0 to 50, while -50 to 50 stays as it is.
    void GetCyanAdjustmentLevelRange(long long& minimum, long long& maximum) override;
    void GetMagentaAdjustmentLevelRange(long long& minimum, long long& maximum) override;
    void GetYellowAdjustmentLevelRange(long long& minimum, long long& maximum) override;
    void GetBlackAdjustmentLevelRange(long long& minimum, long long& maximum) override;
    long long GetInkDensityLevelSetting() override;
    long long GetInkDryTimeSetting() override;
    trvutils::AQVString GetDigitalFlashSetting() override;
    trvutils::AQVString GetContrastEnhanceSetting() override;
    trvutils::AQVString GetPellucineSetting() override;
    trvutils::AQVString GetRedEyeSetting() override;
    trvutils::AQVString GetSmoothingSetting() override;
    trvutils::AQVString GetSharpnessSetting() override;
    trvutils::AQVString GetEdgeControlSetting() override;
    bool GetResolutionEnhancement() override;
    bool GetEconoMode() override;
    bool GetLossLessCompression() override;
    trvutils::AQVString GetCompressionSetting() override;
    long long GetTotalSidesImaged() override;
    trvutils::AQVString GetDocumentName() override;
    bool GetTwoSidedMargins() override;
    bool GetPrintToDisk() override;
    bool GetDumpRawImage() override;
    bool GetDontSendPCLToDevice() override;
    // Support depends on the setting's enabled state, the query after it on the value, so a
    // supported feature can still be switched off.
    bool GetMediaWidthSensorSupport() override;
    bool GetMediaWidthSensor() override;
    bool GetQuietModeSupport() override;
    bool GetQuietMode() override;
    bool GetMirrorFlipSupport() override;
    bool GetMirrorFlipSetting() override;
    bool GetAutoDuplexerInstalled() override;
    bool GetLowerTrayInstalled() override;
    bool GetRollFeederInstalled() override;
    bool GetManualBorderless() override;
    // A result of 1 is ambiguous: either no enlargement is needed or the paper sizes are missing.
    double GetManualBorderlessResolutionAdjustment(double extraWidth, double extraHeight) override;
    long long GetOversprayScale() override;
    bool GetMaximumDetail() override;
    bool GetBrightwakeIsActive() override;
    bool GetMinimizeBottomMarginSupport() override;
    bool GetMinimizeBottomMargin() override;

    // Current values (not retained; null when missing) of the value settings.
    trvutils::ISettingValue* GetColorSyncProfileSetting();
    trvutils::ISettingValue* GetMediaTypeSetting();
    trvutils::ISettingValue* GetSelectedMediaSizeSetting();
    trvutils::ISettingValue* GetPhysicalMediaSizeSetting();
    trvutils::ISettingValue* GetLogicalMediaSizeSetting();
    trvutils::ISettingValue* GetMediaSourceSetting();

    // The physical paper size fitted to the limits and margins: a new value
    // the caller releases, or null without a physical paper size.
    trvutils::ISettingValue* CreateAdjustedPaperSize(PMRect const& limits, PMRect const& margins);

protected:
    // Protected, so outside code obtains a server through IJobSettingsServer::Create and not by
    // constructing one.
    explicit AJobSettingsServer(trvutils::IJobSettings* jobSettings);
    ~AJobSettingsServer() override;

private:
    trvutils::ISetting* Setting(char const* name) const;
    // A missing setting and a setting without a value are separate cases, and the typed readers
    // have to cover both to keep the interface's fallback promise.
    trvutils::ISettingValue* CurrentValue(char const* name) const;
    bool BooleanOf(char const* name) const;
    long long IntegerOf(char const* name) const;
    trvutils::AQVString StringOf(char const* name) const;
    // With the default fallback, a missing value cannot be told from an empty code name; pass
    // another text where that matters.
    trvutils::AQVString CodeNameOf(char const* name, char const* fallback = "") const;
    long long DefaultIntegerOf(char const* name) const;
    trvutils::EnabledState EnabledStateOf(char const* name) const;
    bool IsSupported(char const* name) const;
    void IntegerRangeOf(char const* name, long long& minimum, long long& maximum) const;

    // Held for the server's whole life, as every helper reads through it.
    ASharedObjectPtr<trvutils::IJobSettings> jobSettings_;
};

#endif
