// A stand-in for the job-settings server: every answer is a value the test
// sets by the operation's name (flags false, numbers 0, texts empty and
// rectangles zero until set). Pixel rectangles scale the point rectangle of
// the same name by the horizontal resolution / 72, as the real server does.
#ifndef PDL_TESTS_FAKEJOBSETTINGS_H
#define PDL_TESTS_FAKEJOBSETTINGS_H

#include <printerdb/IJobSettingsServer.h>

#include <trvutils/AQVString.h>

#include <map>
#include <string>

// Every settable getter looks itself up under its own method name, in the map for its return type.
// A misspelt name passed to Set is stored without complaint and the getter goes on giving its
// default. Values are independent of each other: apart from the two pixel rectangles, no answer is
// derived from another, so a test must set each operation that the code under test reads.
class FakeJobSettings : public IJobSettingsServer {
public:
    // The type of the value picks the map, so it has to match the getter's return type: a number
    // set for a flag operation is never read. Returning the object lets calls be chained.
    FakeJobSettings& Set(std::string const& operation, bool value)
    {
        flags_[operation] = value;
        return *this;
    }
    FakeJobSettings& Set(std::string const& operation, long long value)
    {
        numbers_[operation] = value;
        return *this;
    }
    // Needed for plain literals: without it Set("GetTumbleMode", 1) would be ambiguous, as int
    // converts equally well to bool and to long long. The value is widened and shares the map of
    // the long long overload.
    FakeJobSettings& Set(std::string const& operation, int value)
    {
        numbers_[operation] = value;
        return *this;
    }
    // Takes string literals, which would otherwise convert to bool and land among the flags. The
    // pointer must not be null, since it is assigned to a std::string.
    FakeJobSettings& Set(std::string const& operation, char const* value)
    {
        texts_[operation] = value;
        return *this;
    }
    // Rectangles for the physical paper and page are given in points, because the pixel getters
    // scale them; the printable pixel rectangle is given in pixels, because it is returned as set.
    FakeJobSettings& Set(std::string const& operation, PMRect value)
    {
        rects_[operation] = value;
        return *this;
    }

    long Retain() override { return ++count_; }
    // Only counts and never deletes, so the object can live on the test's stack and still be
    // inspected when the count reaches 0.
    long Release() override { return --count_; }
    // Lets a test check that references balance: APDLServer::Init raises a fresh count from 1 to
    // 2, and destroying that server brings it back to 1.
    long Count() const { return count_; }

    bool IsCustomPaperSizeSupported() override { return Flag("IsCustomPaperSizeSupported"); }
    trvutils::AQVString GetLogicalMediaSizeCodeName() override { return Text("GetLogicalMediaSizeCodeName"); }
    trvutils::AQVString GetLogicalMediaSizePPDName() override { return Text("GetLogicalMediaSizePPDName"); }
    PMRect GetLogicalPaperRect() override { return Rect("GetLogicalPaperRect"); }
    // Separate from GetPhysicalMediaSizeIsCustom; a test for a custom size sets whichever of the
    // two is read, or both.
    bool GetLogicalMediaSizeIsCustom() override { return Flag("GetLogicalMediaSizeIsCustom"); }
    trvutils::AQVString GetPhysicalMediaSizeCodeName() override { return Text("GetPhysicalMediaSizeCodeName"); }
    PMRect GetPhysicalPaperRect() override { return Rect("GetPhysicalPaperRect"); }
    // Reads the entry named GetPhysicalPaperRect, so setting a value under this method's own name
    // has no effect. At 300 dpi a width of 612 points gives 612 * 300 / 72 = 2550 pixels.
    PMRect GetPhysicalPaperRectInPixels(PMResolution const& resolution) override
    {
        return Scaled(Rect("GetPhysicalPaperRect"), resolution.hRes / 72.0);
    }
    PMRect GetPhysicalPageRect() override { return Rect("GetPhysicalPageRect"); }
    // Follows the entry GetPhysicalPageRect in the same way: an edge at 18 points lies at 150
    // pixels for 600 dpi. vRes is not used, so at 600 by 1200 the vertical edges scale by 600 / 72
    // too.
    PMRect GetPhysicalPageRectInPixels(PMResolution const& resolution) override
    {
        return Scaled(Rect("GetPhysicalPageRect"), resolution.hRes / 72.0);
    }
    // The three arguments are ignored: the same rectangle comes back for every resolution, limit
    // and margin, so the test must work out the expected pixels itself.
    PMRect GetPrintablePixelMediaSize(PMResolution const& resolution, PMRect const& limits,
                                      PMRect const& margins) override
    {
        return Rect("GetPrintablePixelMediaSize");
    }
    bool GetPhysicalMediaSizeIsCustom() override { return Flag("GetPhysicalMediaSizeIsCustom"); }
    bool GetPhysicalMediaSizeBanner() override { return Flag("GetPhysicalMediaSizeBanner"); }
    bool GetPhysicalMediaSizeFullBleed() override { return Flag("GetPhysicalMediaSizeFullBleed"); }
    trvutils::AQVString GetSelectedMediaSizeCodeName() override { return Text("GetSelectedMediaSizeCodeName"); }
    // Not tied to the logical or physical rectangles; setting those leaves this one at zero.
    PMRect GetSelectedPaperRect() override { return Rect("GetSelectedPaperRect"); }
    PMRect GetSelectedPageRect() override { return Rect("GetSelectedPageRect"); }
    trvutils::AQVString GetMediaTypeCodeName() override { return Text("GetMediaTypeCodeName"); }
    PMRect GetMediaTypeMarginLimitation() override { return Rect("GetMediaTypeMarginLimitation"); }
    bool GetMediaTypeIsCustom() override { return Flag("GetMediaTypeIsCustom"); }
    trvutils::AQVString GetMediaTypeDeviceID() override { return Text("GetMediaTypeDeviceID"); }
    bool GetMediaTypeBlackInk() override { return Flag("GetMediaTypeBlackInk"); }
    trvutils::AQVString GetMediaSourceCodeName() override { return Text("GetMediaSourceCodeName"); }
    long long GetColorSyncProfileID() override { return Number("GetColorSyncProfileID"); }
    trvutils::AQVString GetColorSyncProfileQualifier() override { return Text("GetColorSyncProfileQualifier"); }
    trvutils::AQVString GetPageOrientation() override { return Text("GetPageOrientation"); }
    trvutils::AQVString GetPenConfig() override { return Text("GetPenConfig"); }
    trvutils::AQVString GetPrintQuality() override { return Text("GetPrintQuality"); }
    // No adjustment is computed from GetPrintQuality, so a test that needs both has to set both.
    trvutils::AQVString GetAdjustedPrintQuality() override { return Text("GetAdjustedPrintQuality"); }
    trvutils::AQVString GetColorMode() override { return Text("GetColorMode"); }
    trvutils::AQVString GetColorOptions() override { return Text("GetColorOptions"); }
    bool IsGrayscaleColorMode() override { return Flag("IsGrayscaleColorMode"); }
    // Not derived from GetColorMode, nor the opposite of IsGrayscaleColorMode. While it is unset,
    // AQLMPCLServer::ColorMode takes its grayscale branch, where setting GetGrayscaleMode to
    // photocopy-fax gives code 3.
    bool IsColorColorMode() override { return Flag("IsColorColorMode"); }
    trvutils::AQVString GetAMCColorModeType() override { return Text("GetAMCColorModeType"); }
    trvutils::AQVString GetGrayscaleMode() override { return Text("GetGrayscaleMode"); }
    bool GetSupportedE2C2() override { return Flag("GetSupportedE2C2"); }
    trvutils::AQVString GetAP_ColorMatchingMode() override { return Text("GetAP_ColorMatchingMode"); }
    bool GetDuplexSetting() override { return Flag("GetDuplexSetting"); }
    // Independent of GetDuplexSetting: a tumble value can be set while duplex is still false.
    long long GetTumbleMode() override { return Number("GetTumbleMode"); }
    trvutils::AQVString GetDuplexFeedSetting() override { return Text("GetDuplexFeedSetting"); }
    trvutils::AQVString GetBindingMode() override { return Text("GetBindingMode"); }
    // Levels come back exactly as set, with no clamping to a range.
    long long GetBrightnessLevelSetting() override { return Number("GetBrightnessLevelSetting"); }
    long long GetSaturationLevelSetting() override { return Number("GetSaturationLevelSetting"); }
    long long GetColorToneLevelSetting() override { return Number("GetColorToneLevelSetting"); }
    long long GetCyanAdjustmentLevelSetting() override { return Number("GetCyanAdjustmentLevelSetting"); }
    long long GetMagentaAdjustmentLevelSetting() override { return Number("GetMagentaAdjustmentLevelSetting"); }
    long long GetYellowAdjustmentLevelSetting() override { return Number("GetYellowAdjustmentLevelSetting"); }
    long long GetBlackAdjustmentLevelSetting() override { return Number("GetBlackAdjustmentLevelSetting"); }
    long long GetRedAdjustmentLevelSetting() override { return Number("GetRedAdjustmentLevelSetting"); }
    long long GetGreenAdjustmentLevelSetting() override { return Number("GetGreenAdjustmentLevelSetting"); }
    long long GetBlueAdjustmentLevelSetting() override { return Number("GetBlueAdjustmentLevelSetting"); }
    // Current and default levels are separate entries. With neither set both are 0 and compare
    // equal; setting only the current level to 5 makes the two differ by 5.
    long long GetBrightnessDefaultLevelSetting() override { return Number("GetBrightnessDefaultLevelSetting"); }
    long long GetSaturationDefaultLevelSetting() override { return Number("GetSaturationDefaultLevelSetting"); }
    long long GetColorToneDefaultLevelSetting() override { return Number("GetColorToneDefaultLevelSetting"); }
    long long GetCyanDefaultAdjustmentLevelSetting() override { return Number("GetCyanDefaultAdjustmentLevelSetting"); }
    long long GetMagentaDefaultAdjustmentLevelSetting() override
    {
        return Number("GetMagentaDefaultAdjustmentLevelSetting");
    }
    long long GetYellowDefaultAdjustmentLevelSetting() override
    {
        return Number("GetYellowDefaultAdjustmentLevelSetting");
    }
    long long GetBlackDefaultAdjustmentLevelSetting() override
    {
        return Number("GetBlackDefaultAdjustmentLevelSetting");
    }
    // The four range getters write a fixed 0 to 0 into both outputs and look nothing up, so Set
    // cannot change them, and a level set to 5 lies outside its reported range.
    void GetCyanAdjustmentLevelRange(long long& minimum, long long& maximum) override
    {
        minimum = 0;
        maximum = 0;
    }
    void GetMagentaAdjustmentLevelRange(long long& minimum, long long& maximum) override
    {
        minimum = 0;
        maximum = 0;
    }
    void GetYellowAdjustmentLevelRange(long long& minimum, long long& maximum) override
    {
        minimum = 0;
        maximum = 0;
    }
    // Both outputs are always written, so a caller may pass uninitialised variables.
    void GetBlackAdjustmentLevelRange(long long& minimum, long long& maximum) override
    {
        minimum = 0;
        maximum = 0;
    }
    long long GetInkDensityLevelSetting() override { return Number("GetInkDensityLevelSetting"); }
    long long GetInkDryTimeSetting() override { return Number("GetInkDryTimeSetting"); }
    trvutils::AQVString GetDigitalFlashSetting() override { return Text("GetDigitalFlashSetting"); }
    trvutils::AQVString GetContrastEnhanceSetting() override { return Text("GetContrastEnhanceSetting"); }
    trvutils::AQVString GetPellucineSetting() override { return Text("GetPellucineSetting"); }
    trvutils::AQVString GetRedEyeSetting() override { return Text("GetRedEyeSetting"); }
    trvutils::AQVString GetSmoothingSetting() override { return Text("GetSmoothingSetting"); }
    trvutils::AQVString GetSharpnessSetting() override { return Text("GetSharpnessSetting"); }
    trvutils::AQVString GetEdgeControlSetting() override { return Text("GetEdgeControlSetting"); }
    bool GetResolutionEnhancement() override { return Flag("GetResolutionEnhancement"); }
    bool GetEconoMode() override { return Flag("GetEconoMode"); }
    bool GetLossLessCompression() override { return Flag("GetLossLessCompression"); }
    trvutils::AQVString GetCompressionSetting() override { return Text("GetCompressionSetting"); }
    long long GetTotalSidesImaged() override { return Number("GetTotalSidesImaged"); }
    trvutils::AQVString GetDocumentName() override { return Text("GetDocumentName"); }
    bool GetTwoSidedMargins() override { return Flag("GetTwoSidedMargins"); }
    bool GetPrintToDisk() override { return Flag("GetPrintToDisk"); }
    bool GetDumpRawImage() override { return Flag("GetDumpRawImage"); }
    bool GetDontSendPCLToDevice() override { return Flag("GetDontSendPCLToDevice"); }
    bool GetMediaWidthSensorSupport() override { return Flag("GetMediaWidthSensorSupport"); }
    // This flag alone chooses between the on and off templates in AQLMPCLServer::MediaSensorOnOff.
    // Whether that command is produced at all depends on the printer information, not on
    // GetMediaWidthSensorSupport.
    bool GetMediaWidthSensor() override { return Flag("GetMediaWidthSensor"); }
    // Must be set to true before AQLMPCLServer::QuietMode produces anything; with the default
    // false it returns an empty buffer and GetQuietMode is not consulted.
    bool GetQuietModeSupport() override { return Flag("GetQuietModeSupport"); }
    bool GetQuietMode() override { return Flag("GetQuietMode"); }
    bool GetMirrorFlipSupport() override { return Flag("GetMirrorFlipSupport"); }
    bool GetMirrorFlipSetting() override { return Flag("GetMirrorFlipSetting"); }
    bool GetAutoDuplexerInstalled() override { return Flag("GetAutoDuplexerInstalled"); }
    bool GetLowerTrayInstalled() override { return Flag("GetLowerTrayInstalled"); }
    bool GetRollFeederInstalled() override { return Flag("GetRollFeederInstalled"); }
    bool GetManualBorderless() override { return Flag("GetManualBorderless"); }
    // Fixed at 1 whatever the extra sizes are, and not changeable through Set.
    double GetManualBorderlessResolutionAdjustment(double extraWidth, double extraHeight) override { return 1; }
    long long GetOversprayScale() override { return Number("GetOversprayScale"); }
    bool GetMaximumDetail() override { return Flag("GetMaximumDetail"); }
    bool GetBrightwakeIsActive() override { return Flag("GetBrightwakeIsActive"); }
    // Support and setting are separate flags here as well, so a test can also describe a setting
    // that is on but unsupported.
    bool GetMinimizeBottomMarginSupport() override { return Flag("GetMinimizeBottomMarginSupport"); }
    bool GetMinimizeBottomMargin() override { return Flag("GetMinimizeBottomMargin"); }

private:
    // Uses find and not operator[], which would insert an entry and is not available in a const
    // method. An unset flag and one set to false look the same to the caller.
    bool Flag(std::string const& name) const
    {
        auto found = flags_.find(name);
        return found != flags_.end() && found->second;
    }
    long long Number(std::string const& name) const
    {
        auto found = numbers_.find(name);
        return found != numbers_.end() ? found->second : 0;
    }
    // An unset name yields an empty text instead of failing, so forgetting a Set shows up only in
    // the output of the code under test.
    trvutils::AQVString Text(std::string const& name) const
    {
        auto found = texts_.find(name);
        return trvutils::AQVString(found != texts_.end() ? found->second.c_str() : "");
    }
    PMRect Rect(std::string const& name) const
    {
        auto found = rects_.find(name);
        return found != rects_.end() ? found->second : PMRect{0, 0, 0, 0};
    }
    // The values must stay in the order top, left, bottom, right, as they fill PMRect by position.
    // Nothing is rounded: 595 points at 300 dpi become about 2479.17, so compare such results with
    // a tolerance.
    static PMRect Scaled(PMRect r, double scale)
    {
        return {r.top * scale, r.left * scale, r.bottom * scale, r.right * scale};
    }

    // Starts at 1 for the reference held by the test that created the object.
    long count_ = 1;
    // One map for each value type, keyed by operation name; setting a name again with the same
    // type replaces the earlier value.
    std::map<std::string, bool> flags_;
    std::map<std::string, long long> numbers_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, PMRect> rects_;
};

#endif
