// The code names of the job settings that code refers to by name: a
// setting's code name is its key in the model's description, in the job
// settings and in the job dictionary. Code uses these constants, never the
// text again.
#ifndef JOBSETTINGS_SETTINGCODENAMES_H
#define JOBSETTINGS_SETTINGCODENAMES_H

namespace com_trv_cups_disc_printer_util_1_0_0 {
namespace codenames {

// Gives the setting code names as compile-time character arrays, each holding its own identifier
// without the leading k. Being inline constexpr, each is one object shared by every source that
// includes the header; == on two of them compares addresses, not text. The text is also data:
// ASettingDictionaryStorage writes code names for a setting's dependencies and its enabled-state
// setting and reads them back on decoding, so a changed text no longer matches dictionaries stored
// earlier.
inline constexpr char kQVAMCColorModeType[] = "QVAMCColorModeType";
inline constexpr char kQVAdjustedPrintQuality[] = "QVAdjustedPrintQuality";
inline constexpr char kQVApplicationSettingsLocked[] = "QVApplicationSettingsLocked";
inline constexpr char kQVAutoDuplexerInstalled[] = "QVAutoDuplexerInstalled";
inline constexpr char kQVAutoWidthSensor[] = "QVAutoWidthSensor";
inline constexpr char kQVBindingMode[] = "QVBindingMode";
inline constexpr char kQVBlackAdjustment[] = "QVBlackAdjustment";
inline constexpr char kQVBlueAdjustment[] = "QVBlueAdjustment";
inline constexpr char kQVBrightness[] = "QVBrightness";
inline constexpr char kQVBrightwakeIsActive[] = "QVBrightwakeIsActive";
inline constexpr char kQVColorSyncProfile[] = "QVColorSyncProfile";
inline constexpr char kQVColorTone[] = "QVColorTone";
inline constexpr char kQVCompression[] = "QVCompression";
inline constexpr char kQVContrastEnhance[] = "QVContrastEnhance";
inline constexpr char kQVCyanAdjustment[] = "QVCyanAdjustment";
inline constexpr char kQVDigitalFlash[] = "QVDigitalFlash";
inline constexpr char kQVDocumentName[] = "QVDocumentName";
inline constexpr char kQVDontSendPCL[] = "QVDontSendPCL";
inline constexpr char kQVDryTime[] = "QVDryTime";
inline constexpr char kQVDumpRawImage[] = "QVDumpRawImage";
inline constexpr char kQVDuplex[] = "QVDuplex";
inline constexpr char kQVDuplexFeed[] = "QVDuplexFeed";
inline constexpr char kQVDuplexOnSide[] = "QVDuplexOnSide";
inline constexpr char kQVDuplexOnTop[] = "QVDuplexOnTop";
inline constexpr char kQVEconoMode[] = "QVEconoMode";
inline constexpr char kQVEdgeControl[] = "QVEdgeControl";
inline constexpr char kQVGrayscaleMode[] = "QVGrayscaleMode";
inline constexpr char kQVGreenAdjustment[] = "QVGreenAdjustment";
inline constexpr char kQVICCProfileId[] = "QVICCProfileId";
inline constexpr char kQVImagingModeManual[] = "QVImagingModeManual";
inline constexpr char kQVInkDensity[] = "QVInkDensity";
inline constexpr char kQVInputColorResolution[] = "QVInputColorResolution";
inline constexpr char kQVInputKResolution[] = "QVInputKResolution";
inline constexpr char kQVInvalidPaperSize[] = "QVInvalidPaperSize";
inline constexpr char kQVIsAutomaticAllowed[] = "QVIsAutomaticAllowed";
inline constexpr char kQVIsCustomPaperSizeSupported[] = "QVIsCustomPaperSizeSupported";
inline constexpr char kQVLosslessCompression[] = "QVLosslessCompression";
inline constexpr char kQVLowerTrayInstalled[] = "QVLowerTrayInstalled";
inline constexpr char kQVMagentaAdjustment[] = "QVMagentaAdjustment";
// AJSGetValueBorderlessPaperSizeHeuristic looks this setting up by the same text and takes it as
// on only when its value's code name is "true". A setting that is not found counts as off, so a
// text that no longer matches turns the substitution off without an error.
inline constexpr char kQVManualBorderless[] = "QVManualBorderless";
inline constexpr char kQVMaximumDetail[] = "QVMaximumDetail";
inline constexpr char kQVMinimizeBottomMargin[] = "QVMinimizeBottomMargin";
inline constexpr char kQVMirrorFlip[] = "QVMirrorFlip";
inline constexpr char kQVOutputBin[] = "QVOutputBin";
inline constexpr char kQVOutputResolution[] = "QVOutputResolution";
inline constexpr char kQVOversprayScaling[] = "QVOversprayScaling";
inline constexpr char kQVPageOrientation[] = "QVPageOrientation";
// The borderless heuristics read this setting for its current value, which stands in for a custom
// paper without dimensions, and for its list of all values, in which a borderless analog is
// sought. Unlike a missing QVManualBorderless, a missing QVPaperInfo raises AQVNotFoundException
// in that search.
inline constexpr char kQVPaperInfo[] = "QVPaperInfo";
inline constexpr char kQVPaperType[] = "QVPaperType";
inline constexpr char kQVPellucine[] = "QVPellucine";
inline constexpr char kQVPenConfig[] = "QVPenConfig";
inline constexpr char kQVPenConfigOptions[] = "QVPenConfigOptions";
inline constexpr char kQVPhysicalPaperSize[] = "QVPhysicalPaperSize";
// The name begins with the whole of QVPhysicalPaperSize, so a lookup has to compare complete
// names; a prefix test for the shorter one would hit this one too.
inline constexpr char kQVPhysicalPaperSizeIsManualBorderless[] = "QVPhysicalPaperSizeIsManualBorderless";
inline constexpr char kQVPrintBorderless[] = "QVPrintBorderless";
inline constexpr char kQVPrintOrientation[] = "QVPrintOrientation";
inline constexpr char kQVPrintQuality[] = "QVPrintQuality";
inline constexpr char kQVPrintToDisk[] = "QVPrintToDisk";
inline constexpr char kQVQuietMode[] = "QVQuietMode";
inline constexpr char kQVRedAdjustment[] = "QVRedAdjustment";
inline constexpr char kQVRedEye[] = "QVRedEye";
inline constexpr char kQVResolutionEnhancement[] = "QVResolutionEnhancement";
inline constexpr char kQVRollFeederInstalled[] = "QVRollFeederInstalled";
inline constexpr char kQVSaturation[] = "QVSaturation";
inline constexpr char kQVSelectedPhysicalPaperSize[] = "QVSelectedPhysicalPaperSize";
inline constexpr char kQVSharpness[] = "QVSharpness";
inline constexpr char kQVSimpleImageEnhancement[] = "QVSimpleImageEnhancement";
inline constexpr char kQVSizeInfoReadingLocked[] = "QVSizeInfoReadingLocked";
inline constexpr char kQVSmoothing[] = "QVSmoothing";
inline constexpr char kQVSupportedCustomMedia[] = "QVSupportedCustomMedia";
inline constexpr char kQVSystemColorMatching[] = "QVSystemColorMatching";
inline constexpr char kQVSystemDuplexing[] = "QVSystemDuplexing";
inline constexpr char kQVTotalSidesImaged[] = "QVTotalSidesImaged";
inline constexpr char kQVTumbleMode[] = "QVTumbleMode";
inline constexpr char kQVTwoSidedMargins[] = "QVTwoSidedMargins";
inline constexpr char kQVYellowAdjustment[] = "QVYellowAdjustment";
// In byte order the underscore (95) follows the capital letters (65 to 90), which puts this name
// behind QVYellowAdjustment. Order matters where a ValueRefMap sorts its levels by code name: its
// array form holds refs by level without setting names, so a rename that changes the order would
// shift what stored refs refer to.
inline constexpr char kQV_AP_ColorMatching[] = "QV_AP_ColorMatching";
// This name and the next lack the QV prefix of the others, so a selection by that prefix would
// miss them.
inline constexpr char kTRVColorMode[] = "TRVColorMode";
inline constexpr char kTRVPaperSource[] = "TRVPaperSource";

}  // namespace codenames
}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
