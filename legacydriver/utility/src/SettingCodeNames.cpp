/*
 * Defines the table that turns a numeric setting code into the engine's name for that setting. The
 * code is simply the position in the array, so going from code to name is a plain index, while
 * going from name to code takes a search that compares text, as KindOf in ASetting.cpp does for
 * the codes it knows. Names come from trvutils::codenames where a constant is used and are spelled
 * out here otherwise. The table is filled during static initialization, so initializers of globals
 * in other source files must not read it.
 */
#include <legacyutility/SettingCodeNames.h>

#include <jobsettings/SettingCodeNames.h>
#include <trvutils/TRVExport.h>

namespace classic {

namespace codenames = trvutils::codenames;

namespace {

// Turns C text into a constant CFString. It calls the function behind the CFSTR macro directly,
// because that macro accepts only a string literal and the codenames constants are not literals at
// the place of use. Going through one helper lets literals and named constants stand side by side
// in the table. The text must not be null.
CFStringRef Named(char const* text)
{
    // Strings made this way last as long as the program and belong to no caller. The table
    // therefore needs no cleanup, and code that reads an entry can keep the pointer without
    // retaining it and must not release it to balance the lookup.
    return __CFStringMakeConstantString(text);
}

}  // namespace

// The order is the contract: an entry inserted or removed shifts the codes after it. One more
// entry ahead of 28 would put the ink density name at 29, and KindOf would then treat that setting
// as an orientation. Unused places stay filled to hold the later positions. A new name can take
// such a place or go at the end with kSettingCodeNameCount raised. Too many entries fail to
// compile, but too few leave null pointers at the end without an error. The numbers at the right
// are kept by hand and are not checked by the compiler.
CFStringRef const kSettingCodeNames[kSettingCodeNameCount] = {
    Named("QVApplicationSettingsLocked"),                      // 0
    Named(codenames::kQVPaperInfo),                            // 1
    Named(codenames::kQVPaperType),                            // 2
    Named(codenames::kQVAdjustedPrintQuality),                 // 3
    Named(codenames::kQVPhysicalPaperSize),                    // 4
    Named("TRVPaperSource"),                                   // 5
    Named(codenames::kQVOutputBin),                            // 6
    Named(codenames::kQVPrintQuality),                         // 7
    Named("TRVDuplex"),                                        // 8
    Named(codenames::kQVAutoWidthSensor),                      // 9
    Named(codenames::kQVBindingMode),                          // 10
    Named(codenames::kQVTumbleMode),                           // 11
    Named(codenames::kQVDryTime),                              // 12
    Named("TRVColorMode"),                                     // 13
    Named(codenames::kQVPenConfig),                            // 14
    Named(codenames::kQVBrightwakeIsActive),                   // 15
    Named(codenames::kQVGrayscaleMode),                        // 16
    Named(codenames::kQVSaturation),                           // 17
    Named(codenames::kQVBrightness),                           // 18
    Named(codenames::kQVColorTone),                            // 19
    Named(codenames::kQVCompression),                          // 20
    Named(codenames::kQVAMCColorModeType),                     // 21
    Named(codenames::kQVDigitalFlash),                         // 22
    Named(codenames::kQVContrastEnhance),                      // 23
    Named(codenames::kQVPellucine),                            // 24
    Named(codenames::kQVRedEye),                               // 25
    Named(codenames::kQVSmoothing),                            // 26
    Named(codenames::kQVSharpness),                            // 27
    Named(codenames::kQVInkDensity),                           // 28
    Named(codenames::kQVPageOrientation),                      // 29
    Named(codenames::kQVPrintOrientation),                     // 30
    Named(codenames::kQVDocumentName),                         // 31
    Named(codenames::kQVDontSendPCL),                          // 32
    Named(codenames::kQVDumpRawImage),                         // 33
    Named(codenames::kQVDuplex),                               // 34
    Named("QVCutMedia"),                                       // 35
    Named(codenames::kQVDuplexFeed),                           // 36
    Named(codenames::kQVCyanAdjustment),                       // 37
    Named(codenames::kQVMagentaAdjustment),                    // 38
    Named(codenames::kQVYellowAdjustment),                     // 39
    Named(codenames::kQVBlackAdjustment),                      // 40
    Named(codenames::kQVDuplexOnSide),                         // 41
    Named(codenames::kQVDuplexOnTop),                          // 42
    Named(codenames::kQVEconoMode),                            // 43
    Named("QVOptimization"),                                   // 44
    Named(codenames::kQVICCProfileId),                         // 45
    Named(codenames::kQVColorSyncProfile),                     // 46
    Named(codenames::kQVInputColorResolution),                 // 47
    Named(codenames::kQVInputKResolution),                     // 48
    Named(codenames::kQVIsCustomPaperSizeSupported),           // 49
    Named(codenames::kQVLowerTrayInstalled),                   // 50
    Named(codenames::kQVManualBorderless),                     // 51
    Named(codenames::kQVMaximumDetail),                        // 52
    Named("QVJobSettingsVersion"),                             // 53
    Named(codenames::kQVMirrorFlip),                           // 54
    Named(codenames::kQVOutputResolution),                     // 55
    Named(codenames::kQVAutoDuplexerInstalled),                // 56
    Named(codenames::kQVPenConfigOptions),                     // 57
    Named(codenames::kQVPhysicalPaperSizeIsManualBorderless),  // 58
    Named(codenames::kQVPrintToDisk),                          // 59
    Named(codenames::kQVRollFeederInstalled),                  // 60
    Named(codenames::kQVSizeInfoReadingLocked),                // 61
    Named(codenames::kQVSystemDuplexing),                      // 62
    Named(codenames::kQVInvalidPaperSize),                     // 63
    Named(codenames::kQVTwoSidedMargins),                      // 64
    Named(codenames::kQV_AP_ColorMatching),                    // 65
    Named(""),                                                 // 66: unused
    Named(""),                                                 // 67: unused
    Named(""),                                                 // 68: unused
    Named(""),                                                 // 69: unused
    Named(""),                                                 // 70: unused
    Named(codenames::kQVQuietMode),                            // 71
    Named(""),                                                 // 72: unused
    Named(""),                                                 // 73: unused
    Named(codenames::kQVPrintBorderless),                      // 74
    Named(codenames::kQVOversprayScaling),                     // 75
    Named(codenames::kQVSelectedPhysicalPaperSize),            // 76
    Named(""),                                                 // 77: unused
    Named(""),                                                 // 78: unused
    Named(codenames::kQVResolutionEnhancement),                // 79
    Named(""),                                                 // 80: unused
    Named(""),                                                 // 81: unused
    Named(""),                                                 // 82: unused
    Named(""),                                                 // 83: unused
    Named(""),                                                 // 84: unused
    Named(""),                                                 // 85: unused
    Named(""),                                                 // 86: unused
    Named(""),                                                 // 87: unused
    Named(""),                                                 // 88: unused
    Named(""),                                                 // 89: unused
    Named(""),                                                 // 90: unused
    Named(""),                                                 // 91: unused
    Named(""),                                                 // 92: unused
    Named(""),                                                 // 93: unused
    Named(codenames::kQVLosslessCompression),                  // 94
    Named(codenames::kQVMinimizeBottomMargin),                 // 95
    Named(""),                                                 // 96: unused
    Named(""),                                                 // 97: unused
    Named(""),                                                 // 98: unused
    Named(""),                                                 // 99: unused
    Named(""),                                                 // 100: unused
    Named(""),                                                 // 101: unused
    Named(codenames::kQVSystemColorMatching),                  // 102
    Named(codenames::kQVRedAdjustment),                        // 103
    Named(codenames::kQVGreenAdjustment),                      // 104
    Named(codenames::kQVEdgeControl),                          // 105
    Named(codenames::kQVBlueAdjustment),                       // 106
    Named(codenames::kQVTotalSidesImaged),                     // 107
};

}  // namespace classic
