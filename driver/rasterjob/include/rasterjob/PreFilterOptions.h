// The options the raster job gives its two pre-filter programs: what is read
// of the job settings and the model, and the option set made of it.
#ifndef RASTERJOB_PREFILTEROPTIONS_H
#define RASTERJOB_PREFILTEROPTIONS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class ACupsOptions;
class IJobSettingsServer;
class IPrinterInformation;
typedef struct ppd_file_s ppd_file_t;

// What the PDF-to-raster program is told about the page.
struct RasterizerInputs {
    double verticalDpi = 0;    // the converter's output resolution, in the
    double horizontalDpi = 0;  // order the model returns it
    bool customPaper = false;
    std::array<double, 4> paperRect{0, 0, 0, 0};  // top, left, bottom, right (points)
    std::string paperPPDName;
    unsigned systemVersion = 0x1068;
    long long tumbleMode = 0;
    std::string rasterFormatName;
    // The queue PPD's colour model that makes the converter write that
    // format: the format's colour space ("RGB", "RGBW", "Gray", ...), "RGB"
    // in place of 8-bit "RGBW" (RasterizerMakesRGB).
    std::string colorModel;
    bool fullBleed = false;
    double borderlessScaling = 1.0;
    std::string amcColorModeType;
    std::string profileQualifier;
    std::string colorMatching;  // the colour-matching setting
    std::string colorMode;
    long colorOptionsId = 0;
};

// What the image-enhancement program is told; absent enhancement values
// read "off".
struct ImagerInputs {
    std::array<std::string, 6> enhancements;  // QVDigitalFlash, QVContrastEnhance, QVSmoothing,
                                              // QVSharpness, QVPellucine, QVRedEye
    std::string printQuality;
    bool compression = false;
    std::string imagerClass;
    bool brightwakeActive = false;
    bool blackExtraction = false;
    std::optional<double> blackExtractionAccuracy;
    bool imageOverBlackFix = false;
    std::string amcColorModeType;
    long long profileId = 0;
};

// Removes the job options of the print dialogue's private settings and sets
// the PDF-to-raster program's options.
void SetRasterizerOptions(RasterizerInputs const& in, ACupsOptions& options);
// Replaces the options by the image-enhancement program's; false when the
// program has nothing to do for this job.
bool SetImagerOptions(ImagerInputs const& in, ACupsOptions& options);

// Whether the rasterizer is asked for RGB where the model's raster format is
// `deviceDataFormat`: so for 8-bit RGBW. The rasterizer converts an RGB
// raster through the job's colour profile, and spoils the W channel of an
// RGBW one when it does; the raster page adds W to the RGB rows instead
// (ARasterPageSetup::addsWhiteChannel).
bool RasterizerMakesRGB(std::uint32_t deviceDataFormat);

// A queue whose PPD names a square resolution "600dpi" rather than
// "600x600dpi" gets the option "Resolution" by its name there: a choice the
// PPD lacks leaves the rasterizer at its own default resolution. Any other
// value stays.
void NameResolutionAsQueue(ppd_file_t* ppd, ACupsOptions& options);
// The job's choice `value` of the profile option when the PPD offers it and
// it names a profile (not "None"); empty otherwise.
std::string ChosenProfile(ppd_file_t* ppd, char const* value);

RasterizerInputs ReadRasterizerInputs(IJobSettingsServer& settings, IPrinterInformation& info);
// The same inputs from the queue's PPD and the job's options alone, for a
// rasterizer started before the model is loaded: the resolution and the
// profile come from the PPD's "TRVRasterizerOptions" line of the chosen media
// type and quality, the rest from the chosen choices. None when the PPD has
// no such line or the job asks for what only the model answers (a custom
// size, a value the PPD does not offer).
std::optional<RasterizerInputs> ReadPPDRasterizerInputs(ppd_file_t* ppd, ACupsOptions const& options);
ImagerInputs ReadImagerInputs(IJobSettingsServer& settings, IPrinterInformation& info);

#endif
