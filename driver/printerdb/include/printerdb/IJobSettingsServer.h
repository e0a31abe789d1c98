// The typed front of one job's settings: every part of the driver asks it
// for a print setting by operation and gets a plain result, with a fixed
// fallback when the setting or its value is missing.
#ifndef PRINTERDB_IJOBSETTINGSSERVER_H
#define PRINTERDB_IJOBSETTINGSSERVER_H

#include <jobsettings/EnabledState.h>
#include <trvutils/AQVString.h>

#include <PrintCore/PMDefinitions.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {
class IJobSettings;
}

class IJobSettingsServer {
public:
    // A new server (count 1) that retains the job settings; null on failure.
    static IJobSettingsServer* Create(trvutils::IJobSettings* jobSettings) noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;

    // Paper sizes. Rectangles are top, left, bottom, right in points unless
    // the name says pixels; pixel rectangles use the horizontal resolution.
    virtual bool IsCustomPaperSizeSupported() = 0;
    virtual trvutils::AQVString GetLogicalMediaSizeCodeName() = 0;
    virtual trvutils::AQVString GetLogicalMediaSizePPDName() = 0;
    // Raises AQVBadParameterException without a value or its "PaperRect".
    virtual PMRect GetLogicalPaperRect() = 0;
    virtual bool GetLogicalMediaSizeIsCustom() = 0;
    virtual trvutils::AQVString GetPhysicalMediaSizeCodeName() = 0;
    virtual PMRect GetPhysicalPaperRect() = 0;
    virtual PMRect GetPhysicalPaperRectInPixels(PMResolution const& resolution) = 0;
    virtual PMRect GetPhysicalPageRect() = 0;
    virtual PMRect GetPhysicalPageRectInPixels(PMResolution const& resolution) = 0;
    // Limits: minimum height, minimum width, maximum height, maximum width in
    // top, left, bottom, right.
    virtual PMRect GetPrintablePixelMediaSize(PMResolution const& resolution, PMRect const& limits,
                                              PMRect const& margins) = 0;
    virtual bool GetPhysicalMediaSizeIsCustom() = 0;
    virtual bool GetPhysicalMediaSizeBanner() = 0;
    virtual bool GetPhysicalMediaSizeFullBleed() = 0;
    virtual trvutils::AQVString GetSelectedMediaSizeCodeName() = 0;
    virtual PMRect GetSelectedPaperRect() = 0;
    virtual PMRect GetSelectedPageRect() = 0;

    // Paper type, source and colour profile.
    virtual trvutils::AQVString GetMediaTypeCodeName() = 0;
    virtual PMRect GetMediaTypeMarginLimitation() = 0;
    virtual bool GetMediaTypeIsCustom() = 0;
    virtual trvutils::AQVString GetMediaTypeDeviceID() = 0;
    virtual bool GetMediaTypeBlackInk() = 0;
    virtual trvutils::AQVString GetMediaSourceCodeName() = 0;
    virtual long long GetColorSyncProfileID() = 0;
    virtual trvutils::AQVString GetColorSyncProfileQualifier() = 0;

    // Named choices.
    virtual trvutils::AQVString GetPageOrientation() = 0;
    virtual trvutils::AQVString GetPenConfig() = 0;
    virtual trvutils::AQVString GetPrintQuality() = 0;
    virtual trvutils::AQVString GetAdjustedPrintQuality() = 0;
    virtual trvutils::AQVString GetColorMode() = 0;
    virtual trvutils::AQVString GetColorOptions() = 0;
    virtual bool IsGrayscaleColorMode() = 0;
    virtual bool IsColorColorMode() = 0;
    virtual trvutils::AQVString GetAMCColorModeType() = 0;
    virtual trvutils::AQVString GetGrayscaleMode() = 0;
    virtual bool GetSupportedE2C2() = 0;
    virtual trvutils::AQVString GetAP_ColorMatchingMode() = 0;
    virtual bool GetDuplexSetting() = 0;
    virtual long long GetTumbleMode() = 0;
    virtual trvutils::AQVString GetDuplexFeedSetting() = 0;
    virtual trvutils::AQVString GetBindingMode() = 0;

    // Colour levels.
    virtual long long GetBrightnessLevelSetting() = 0;
    virtual long long GetSaturationLevelSetting() = 0;
    virtual long long GetColorToneLevelSetting() = 0;
    virtual long long GetCyanAdjustmentLevelSetting() = 0;
    virtual long long GetMagentaAdjustmentLevelSetting() = 0;
    virtual long long GetYellowAdjustmentLevelSetting() = 0;
    virtual long long GetBlackAdjustmentLevelSetting() = 0;
    virtual long long GetRedAdjustmentLevelSetting() = 0;
    virtual long long GetGreenAdjustmentLevelSetting() = 0;
    virtual long long GetBlueAdjustmentLevelSetting() = 0;
    virtual long long GetBrightnessDefaultLevelSetting() = 0;
    virtual long long GetSaturationDefaultLevelSetting() = 0;
    virtual long long GetColorToneDefaultLevelSetting() = 0;
    virtual long long GetCyanDefaultAdjustmentLevelSetting() = 0;
    virtual long long GetMagentaDefaultAdjustmentLevelSetting() = 0;
    virtual long long GetYellowDefaultAdjustmentLevelSetting() = 0;
    virtual long long GetBlackDefaultAdjustmentLevelSetting() = 0;
    // The range always includes 0.
    virtual void GetCyanAdjustmentLevelRange(long long& minimum, long long& maximum) = 0;
    virtual void GetMagentaAdjustmentLevelRange(long long& minimum, long long& maximum) = 0;
    virtual void GetYellowAdjustmentLevelRange(long long& minimum, long long& maximum) = 0;
    virtual void GetBlackAdjustmentLevelRange(long long& minimum, long long& maximum) = 0;
    virtual long long GetInkDensityLevelSetting() = 0;
    virtual long long GetInkDryTimeSetting() = 0;

    // Image enhancements and output.
    virtual trvutils::AQVString GetDigitalFlashSetting() = 0;
    virtual trvutils::AQVString GetContrastEnhanceSetting() = 0;
    virtual trvutils::AQVString GetPellucineSetting() = 0;
    virtual trvutils::AQVString GetRedEyeSetting() = 0;
    virtual trvutils::AQVString GetSmoothingSetting() = 0;
    virtual trvutils::AQVString GetSharpnessSetting() = 0;
    virtual trvutils::AQVString GetEdgeControlSetting() = 0;
    virtual bool GetResolutionEnhancement() = 0;
    virtual bool GetEconoMode() = 0;
    virtual bool GetLossLessCompression() = 0;
    virtual trvutils::AQVString GetCompressionSetting() = 0;
    virtual long long GetTotalSidesImaged() = 0;
    virtual trvutils::AQVString GetDocumentName() = 0;
    virtual bool GetTwoSidedMargins() = 0;
    virtual bool GetPrintToDisk() = 0;
    virtual bool GetDumpRawImage() = 0;
    virtual bool GetDontSendPCLToDevice() = 0;

    // Device features; a "support" is any enabled state but notapplicable-hidden.
    virtual bool GetMediaWidthSensorSupport() = 0;
    virtual bool GetMediaWidthSensor() = 0;
    virtual bool GetQuietModeSupport() = 0;
    virtual bool GetQuietMode() = 0;
    virtual bool GetMirrorFlipSupport() = 0;
    virtual bool GetMirrorFlipSetting() = 0;
    virtual bool GetAutoDuplexerInstalled() = 0;
    virtual bool GetLowerTrayInstalled() = 0;
    virtual bool GetRollFeederInstalled() = 0;
    virtual bool GetManualBorderless() = 0;
    // At least 1; 1 when the paper sizes are missing.
    virtual double GetManualBorderlessResolutionAdjustment(double extraWidth, double extraHeight) = 0;
    virtual long long GetOversprayScale() = 0;
    virtual bool GetMaximumDetail() = 0;
    virtual bool GetBrightwakeIsActive() = 0;
    virtual bool GetMinimizeBottomMarginSupport() = 0;
    virtual bool GetMinimizeBottomMargin() = 0;

    virtual ~IJobSettingsServer();
};

#endif
