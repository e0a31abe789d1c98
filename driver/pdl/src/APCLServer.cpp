/*
 * Builds the bytes of each PCL/PJL command from a template and the values of the current job.
 * RegisterGenerators ties each key to a member function, which reads the job settings and printer
 * information through JobSettings() and PrinterInfo(), so both must be set before a command is
 * asked for. The function formats the values as raw bytes, big-endian words or decimal text and
 * passes them in placeholder order to Expand. Where a value is itself a command fragment, its
 * template is fetched under a second key and inserted as a parameter. An empty buffer means that
 * the command does not apply to this job.
 */
#include "pdl/APCLServer.h"

#include "pdl/PDLClock.h"
#include "pdl/PDLServerRegistry.h"

#include <io/IPensConfig.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using trvutils::ABuffer;
using trvutils::AQVString;

namespace {

// The raster-flush buffer is zero bytes the printer skips; more than this
// is a broken description, not a buffer.
constexpr long long kMaxRasterFlushBytes = 16LL * 1024 * 1024;

// One raw byte, not digits: Byte(4) gives the byte 04. The cast selects the std::uint8_t overload
// of ToParameter, and the mask keeps only the low eight bits, so 256 becomes 0.
ABuffer Byte(long long value)
{
    return APDLServer::ToParameter(static_cast<std::uint8_t>(value & 0xFF));
}

// Two raw bytes, high byte first: 600 becomes 02 58. Higher bits are lost, so a caller whose value
// may pass 65535 must check it beforehand, as PageCount does.
ABuffer Word(long long value)
{
    return APDLServer::ToWordParameter(value);
}

// The format must match T, and the result must fit in 63 characters, because the length handed on
// is the one snprintf reports for the full text. A formatting error gives an empty parameter.
template <class T>
ABuffer Text(char const* format, T value)
{
    char text[64];
    int n = std::snprintf(text, sizeof text, format, value);
    return ABuffer(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

ABuffer Concatenated(ABuffer const& first, ABuffer const& second)
{
    ABuffer out(first.size() + second.size());
    // memcpy must not be given a null pointer even for zero bytes, so empty parts are skipped.
    if (first.size() != 0)
        std::memcpy(out.data(), first.data(), first.size());
    if (second.size() != 0)
        std::memcpy(out.data() + first.size(), second.data(), second.size());
    return out;
}

// Paper-source code name to (parameter key, appended key or null).
struct SourceKeys {
    char const* parameter;
    // The appended key's template goes after the finished media-source command, not into its
    // placeholder.
    char const* appended;
};

// Exact, case-sensitive look-up; a source not listed falls back to tray one with nothing appended.
// The pointers refer to string literals, so the returned copy stays valid.
SourceKeys SourceKeysFor(std::string const& source)
{
    static std::map<std::string, SourceKeys> const table = {
        {"Tray1", {"pdl-media-source-tray-one", nullptr}},
        {"Tray2", {"pdl-media-source-tray-two", nullptr}},
        {"Hagaki", {"pdl-media-source-hagaki", nullptr}},
        {"ManualFeed", {"pdl-media-source-manual-feed", nullptr}},
        {"RearManualFeed", {"pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"}},
        {"Autoselect", {"pdl-media-source-auto-select", nullptr}},
        {"UpperThenLower", {"pdl-media-source-upper-then-lower", "pdl-media-source-auto-pick"}},
        {"LowerThenUpper", {"pdl-media-source-lower-then-upper", "pdl-media-source-auto-pick"}},
        {"PhotoTray", {"pdl-media-source-photo-tray", "pdl-media-source-auto-pick"}},
        {"CDTray", {"pdl-media-source-cd-tray", "pdl-media-source-auto-pick-disabled"}},
        {"SpecialTray", {"pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"}},
    };
    auto found = table.find(source);
    return found != table.end() ? found->second : SourceKeys{"pdl-media-source-tray-one", nullptr};
}

// Exact, case-sensitive look-up; any other orientation, the empty string included, counts as
// portrait.
char const* OrientationKey(std::string const& orientation)
{
    static std::map<std::string, char const*> const keys = {
        {"portrait", "pdl-page-orientation-portrait"},
        {"landscape", "pdl-page-orientation-landscape"},
        {"reverse-portrait", "pdl-page-orientation-reverse-portrait"},
        {"reverse-landscape", "pdl-page-orientation-reverse-landscape"},
    };
    auto found = keys.find(orientation);
    return found != keys.end() ? found->second : "pdl-page-orientation-portrait";
}

// Holds the retained pen configuration and releases it.
struct PensConfigHold {
    explicit PensConfigHold(IPensConfig* config) : config(config) {}
    ~PensConfigHold()
    {
        if (config != nullptr)
            config->Release();
    }
    // A copy would release the same configuration twice.
    PensConfigHold(PensConfigHold const&) = delete;
    PensConfigHold& operator=(PensConfigHold const&) = delete;
    IPensConfig* config;
};

}  // namespace

// Keys bound to Template are sent as they stand in the description, without expansion. The others
// need job values or a condition. Fragment keys such as "pdl-media-source-tray-one" are not
// registered: generators fetch them through TemplateOf, and GetCommand has no generator for them.
// Registering a key again replaces its entry, so a derived server can call this first and then
// override single keys.
void APCLServer::RegisterGenerators()
{
    using S = APCLServer;
    Register<S>("pdl-language-version", &S::Template);
    Register<S>("pdl-pcl-born-on-date", &S::PCLBornOnDate);
    Register<S>("pdl-pjl-born-on-date", &S::PJLBornOnDate);
    Register<S>("pdl-flush-raster", &S::FlushRaster);
    Register<S>("pdl-reset", &S::Template);
    Register<S>("pdl-end-job", &S::Template);
    Register<S>("pdl-end-job-pjl", &S::Template);
    Register<S>("pdl-form-feed", &S::Template);
    Register<S>("pdl-cancel", &S::Template);
    Register<S>("pdl-form-feed-banner", &S::FormFeedBanner);
    Register<S>("pdl-set-margins", &S::SetMargins);
    Register<S>("pdl-media-size", &S::MediaSize);
    Register<S>("pdl-paper-width-height", &S::PaperWidthHeight);
    Register<S>("pdl-media-type", &S::MediaType);
    Register<S>("pdl-media-type-sub-type", &S::MediaTypeSubType);
    Register<S>("pdl-print-quality", &S::PrintQuality);
    Register<S>("pdl-media-source", &S::MediaSource);
    Register<S>("pdl-media-source-preload", &S::MediaSourcePreload);
    Register<S>("pdl-media-source-auto-pick", &S::Template);
    Register<S>("pdl-color-space-mode", &S::ColorSpaceMode);
    Register<S>("pdl-ink-dry-time", &S::InkDryTime);
    Register<S>("pdl-duplex-mode", &S::DuplexMode);
    Register<S>("pdl-vertical-skip", &S::VerticalSkip);
    Register<S>("pdl-max-raster-width", &S::MaxRasterWidth);
    Register<S>("pdl-raster-data-format", &S::RasterDataFormat);
    Register<S>("pdl-raster-cmd-start", &S::Template);
    Register<S>("pdl-media-size-perf-skip-full", &S::Template);
    Register<S>("pdl-raster-begin", &S::Template);
    Register<S>("pdl-raster-end", &S::Template);
    Register<S>("pdl-raster-plane-size-begin", &S::Template);
    Register<S>("pdl-raster-plane-size-end", &S::Template);
    Register<S>("pdl-raster-plane-size-end-final", &S::Template);
    Register<S>("pdl-raster-data-format-borrane-rgb", &S::RasterDataFormatBorraneRGB);
    Register<S>("pdl-raster-cmd-skip", &S::Template);
    Register<S>("pdl-raster-cmd-end", &S::Template);
    Register<S>("pdl-raster-cmd-skip-last", &S::Template);
    Register<S>("pdl-raster-cmd-transfer-row", &S::Template);
    Register<S>("pdl-raster-compression-level-0", &S::Template);
    Register<S>("pdl-raster-compression-level-2", &S::Template);
    Register<S>("pdl-move-cap-vertical-begin", &S::Template);
    Register<S>("pdl-move-cap-vertical-end", &S::Template);
    Register<S>("pdl-uni-directional-printing", &S::Template);
    Register<S>("pdl-media-sensor-on", &S::MediaSensorOn);
    Register<S>("pdl-raster-cmd-skip-zero-vert", &S::Template);
    Register<S>("pdl-ruthel-special1", &S::Template);
    Register<S>("pdl-ruthel-special2", &S::Template);
    Register<S>("pdl-ruthel-depletion0", &S::Template);
    Register<S>("pdl-ruthel-depletion3ch", &S::Template);
    Register<S>("pdl-ruthel-shingling3", &S::Template);
    Register<S>("pdl-page-count", &S::PageCount);
    Register<S>("pdl-resolution", &S::Resolution);
    // Tone and saturation share one generator; it receives the key, so each still expands its own
    // template.
    Register<S>("pdl-color-tone", &S::ColorByteFour);
    Register<S>("pdl-color-brightness", &S::ColorBrightness);
    Register<S>("pdl-color-saturation", &S::ColorByteFour);
    Register<S>("pdl-ink-density", &S::InkDensity);
    Register<S>("pdl-color-on-page", &S::ColorOnPage);
    Register<S>("pdl-full-bleed-oversprays", &S::FullBleedOversprays);
    Register<S>("pdl-minimize-bottom-margin", &S::MinimizeBottomMargin);
    Register<S>("pdl-page-orientation", &S::PageOrientation);
}

// --- Helpers ------------------------------------------------------------------

ABuffer APCLServer::Expand(AQVString const& key, PDLParameters const& parameters)
{
    return GetPCLString(key, parameters);
}

// For generators that expand a template other than the one they were registered for.
ABuffer APCLServer::Expand(char const* key, PDLParameters const& parameters)
{
    return GetPCLString(AQVString(key), parameters);
}

// Fetches a fragment unexpanded. Once inserted as a parameter it is not scanned again, so
// placeholders inside it would be sent literally.
ABuffer APCLServer::TemplateOf(char const* key)
{
    return GetTemplate(AQVString(key));
}

// The feed setting is compared exactly, and read only when duplex is on. Both DuplexMode and
// InkDryTime depend on this answer.
bool APCLServer::IsAutomaticDuplex()
{
    return JobSettings()->GetDuplexSetting() && UTF8Text(JobSettings()->GetDuplexFeedSetting()) == "automatic";
}

void APCLServer::ConverterResolution(double& horizontal, double& vertical)
{
    PMResolution const r = PrinterInfo()->GetInputResolution(JobSettings());
    horizontal = r.hRes;
    vertical = r.vRes;
}

// Horizontal first, as the templates number them: 600 by 1200 dpi gives 02 58 and 04 B0.
PDLParameters APCLServer::ConverterResolutionWords()
{
    double h = 0;
    double v = 0;
    ConverterResolution(h, v);
    return {Word(static_cast<long long>(h)), Word(static_cast<long long>(v))};
}

std::tm APCLServer::LocalTimeNow()
{
    return PDLLocalTime(PDLClockNow());
}

// --- Generators -----------------------------------------------------------------

ABuffer APCLServer::Template(AQVString const& key)
{
    return GetTemplate(key);
}

ABuffer APCLServer::PCLBornOnDate(AQVString const& key)
{
    if (!PrinterInfo()->SupportsBornOnDate())
        return ABuffer();
    // Read once, so that all fields belong to the same instant.
    std::tm const t = LocalTimeNow();
    // Seven single bytes. tm_year counts from 1900, so 2024 is 124 and is sent as 24; months and
    // weekdays count from 0, so January and Sunday are both sent as 1.
    return Expand(key,
                  {Byte(t.tm_year % 100), Byte(t.tm_mon + 1), Byte(t.tm_mday), Byte(t.tm_wday + 1), Byte(t.tm_hour),
                   Byte(t.tm_min), Byte(t.tm_sec)});
}

// One parameter of 14 digits, year to second: 5 March 2024, 14:07:09 gives "20240305140709".
// Unlike the PCL form, it does not ask whether the printer supports the date.
ABuffer APCLServer::PJLBornOnDate(AQVString const& key)
{
    std::tm const t = LocalTimeNow();
    char text[64];
    int n = std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                          t.tm_hour, t.tm_min, t.tm_sec);
    return Expand(key, {ABuffer(text, static_cast<std::size_t>(n))});
}

ABuffer APCLServer::FlushRaster(AQVString const&)
{
    long long const size = PrinterInfo()->GetRasterFlushBufferSize();
    // Checked before the cast to an unsigned size, which would turn a negative value into a huge
    // allocation.
    if (size < 0 || size > kMaxRasterFlushBytes)
        throw trvutils::AQVBadParameterException("Bad raster-flush-buffer-size in the printer description");
    // This command is made entirely of zero bytes and uses no template; a size of 0 gives an empty
    // command.
    ABuffer zeros(static_cast<unsigned long>(size));
    if (size != 0)
        std::memset(zeros.data(), 0, zeros.size());
    return zeros;
}

ABuffer APCLServer::FormFeedBanner(AQVString const& key)
{
    return JobSettings()->GetPhysicalMediaSizeBanner() ? GetTemplate(key) : ABuffer();
}

ABuffer APCLServer::SetMargins(AQVString const& key)
{
    // Margins are sent for banner paper, or when the printer needs them on every size; otherwise
    // nothing is sent.
    if (!JobSettings()->GetPhysicalMediaSizeBanner() && !PrinterInfo()->NeedsToSendMargins())
        return ABuffer();
    // The text "0". The ULL suffix picks the overload; a plain 0 would be ambiguous among the
    // ToParameter overloads.
    return Expand(key, {ToParameter(0ULL)});
}

ABuffer APCLServer::MediaSize(AQVString const& key)
{
    int const code = PrinterInfo()->GetJobPaperSizePCLCode(JobSettings());
    // Outside banner jobs the second parameter is empty but still passed, since a placeholder with
    // no parameter behind it raises.
    ABuffer perfSkip = JobSettings()->GetPhysicalMediaSizeBanner() ? TemplateOf("pdl-media-size-perf-skip") : ABuffer();
    // Sign and at least three digits, zero-filled: code 26 becomes "+026" and 101 becomes "+101".
    return Expand(key, {Text("%+04d", code), perfSkip});
}

ABuffer APCLServer::PaperWidthHeight(AQVString const& key)
{
    IJobSettingsServer* job = JobSettings();
    // Explicit dimensions go out only for a custom size or one whose PCL code is 101; the code is
    // not looked up when the size is already known to be custom.
    if (!job->GetPhysicalMediaSizeIsCustom() &&
        PrinterInfo()->GetPaperSizePCLCode(job->GetPhysicalMediaSizeCodeName()) != 101)
        return ABuffer();
    PMResolution const resolution = PrinterInfo()->GetInputResolution(job);
    PMRect const r = job->GetPhysicalPaperRectInPixels(resolution);
    // Whole pixels at the input resolution: 8.5 by 11 inches at 600 dpi is 5100 by 6600, sent as
    // 13 EC and 19 C8.
    return Expand(key,
                  {Word(static_cast<long long>(r.right - r.left)), Word(static_cast<long long>(r.bottom - r.top))});
}

// The media type goes out as decimal text, whereas MediaTypeSubType sends its ID as a binary word.
ABuffer APCLServer::MediaType(AQVString const& key)
{
    return Expand(key, {ToParameter(static_cast<long long>(PrinterInfo()->GetJobPCLMediaType(JobSettings())))});
}

ABuffer APCLServer::MediaTypeSubType(AQVString const& key)
{
    long long const id = PrinterInfo()->GetQLMDriverMediaID(JobSettings()->GetMediaTypeCodeName());
    return Expand(key, {Word(id)});
}

ABuffer APCLServer::PrintQuality(AQVString const& key)
{
    // The printer information answers with the name of another template, chosen by the adjusted
    // print mode. An empty name means that there is no quality command for that mode.
    AQVString const quality =
        PrinterInfo()->GetPDLQualityCommand(PrinterInfo()->GetJobAdjustedPrintMode(JobSettings()));
    if (quality.IsEmpty())
        return ABuffer();
    return Expand(key, {GetTemplate(quality)});
}

ABuffer APCLServer::MediaSource(AQVString const& key)
{
    // Banner paper overrides the chosen source, and nothing is appended for it.
    if (JobSettings()->GetPhysicalMediaSizeBanner())
        return Expand(key, {TemplateOf("pdl-media-source-tray-one-banner")});
    SourceKeys const keys = SourceKeysFor(UTF8Text(JobSettings()->GetMediaSourceCodeName()));
    // For "CDTray" the CD-tray fragment fills the placeholder, then the auto-pick-disabled
    // template follows the whole command.
    ABuffer command = Expand(key, {TemplateOf(keys.parameter)});
    if (keys.appended != nullptr)
        command = Concatenated(command, TemplateOf(keys.appended));
    return command;
}

// The preload template is only the parameter; the command around it is the ordinary media-source
// one.
ABuffer APCLServer::MediaSourcePreload(AQVString const& key)
{
    return Expand("pdl-media-source", {GetTemplate(key)});
}

ABuffer APCLServer::ColorSpaceMode(AQVString const& key)
{
    char const* space = "pdl-color-space-sRGB";
    // Colour managed by the application takes precedence, and the profile ID is not consulted.
    if (UTF8Text(JobSettings()->GetColorMode()) == "application-managed") {
        space = "pdl-color-space-ColorSync-ICM";
    } else {
        // IDs 3 and 7 select AdobeRGB, those above 7 ICM, and the rest (0 to 2, 4 to 6) keep sRGB.
        // The cast to unsigned puts a negative ID above 7, hence with ICM.
        auto const profile = static_cast<unsigned long long>(JobSettings()->GetColorSyncProfileID());
        if (profile == 3 || profile == 7)
            space = "pdl-color-space-AdobeRGB";
        else if (profile > 7)
            space = "pdl-color-space-ColorSync-ICM";
    }
    return Expand(key, {TemplateOf(space)});
}

// Sent when the printer keeps a dry time of its own or the job is automatic duplex.
ABuffer APCLServer::InkDryTime(AQVString const& key)
{
    if (!PrinterInfo()->HasPersistentDryTime() && !IsAutomaticDuplex())
        return ABuffer();
    // The low byte is read as signed: 246 becomes -10. Values outside -15 to 30 are sent as 0, so
    // 200, read as -56, gives 0.
    auto d = static_cast<std::int8_t>(JobSettings()->GetInkDryTimeSetting() & 0xFF);
    if (d < -15 || d > 30)
        d = 0;
    return Expand(key, {ToParameter(d)});
}

// Returns the fixed automatic-duplex template; the registered key is not used.
ABuffer APCLServer::DuplexMode(AQVString const&)
{
    return IsAutomaticDuplex() ? TemplateOf("pdl-duplex-mode-automatic") : ABuffer();
}

// Expands the "pdl-resolution" template, as Resolution does, but with the job's RGB input
// resolution in place of the converter's horizontal one.
ABuffer APCLServer::VerticalSkip(AQVString const&)
{
    auto const resolution = static_cast<unsigned long long>(PrinterInfo()->GetJobInputRGBResolution(JobSettings()));
    return Expand("pdl-resolution", {ToParameter(resolution)});
}

ABuffer APCLServer::MaxRasterWidth(AQVString const& key)
{
    unsigned long long width = 0;
    unsigned int parameter = 0;
    // A width set through SetParameters wins. A missing, unreadable or zero one falls through to
    // the width computed from the page.
    if (GetParameters().ContainsKey(AQVString("RasterWidth")) &&
        GetParameters().GetData(AQVString("RasterWidth"), &parameter))
        width = parameter;
    if (width == 0) {
        IJobSettingsServer* job = JobSettings();
        PMResolution const resolution = PrinterInfo()->GetInputResolution(job);
        PMRect const r = PrinterInfo()->GetJobPixelRect(job, resolution, job->GetPhysicalMediaSizeFullBleed());
        double const w = r.right - r.left;
        // A negative double must not be converted to an unsigned type, so an empty or inverted
        // rectangle gives 0.
        width = w > 0 ? static_cast<unsigned long long>(w) : 0;
    }
    return Expand(key, {ToParameter(width)});
}

// Describes the raster planes: a header of two bytes (2 and the component count), then six bytes
// for each component. The template gets the block's length as decimal text and then the block
// itself.
ABuffer APCLServer::RasterDataFormat(AQVString const& key)
{
    IJobSettingsServer* job = JobSettings();
    IPrinterInformation* info = PrinterInfo();
    long long const levelsK = info->GetLevelsPerColorK(job);
    long long const levelsCMY = info->GetLevelsPerColorCMY(job);
    PMResolution const resolutionK = info->GetOutputKResolution(job);
    PMResolution const resolutionCMY = info->GetOutputCMYResolution(job);
    // The holder releases the configuration on each way out, early returns and exceptions
    // included.
    PensConfigHold pens(info->GetJobPensConfig(job));
    if (pens.config == nullptr)
        return ABuffer();

    int black = 0;
    int colour = 0;
    // The pen kind decides how many black and colour components are described; an unknown kind
    // sends no command.
    switch (pens.config->GetKind()) {
    case 0:
        black = 1;
        break;
    case 1:
    case 4:
        colour = 3;
        break;
    case 2:
        black = 1, colour = 3;
        break;
    case 3:
    case 5:
    case 7:
        black = 1, colour = 5;
        break;
    case 6:
    case 8:
        // Product type 26 has two colour components fewer than other products with these kinds.
        black = 1, colour = info->GetProductType() == 26 ? 7 : 9;
        break;
    default:
        return ABuffer();
    }

    std::vector<unsigned char> payload = {2, static_cast<unsigned char>(black + colour)};
    // Horizontal resolution, vertical resolution and levels, each as a big-endian word: 600, 600
    // and 2 give 02 58 02 58 00 02.
    auto component = [&payload](PMResolution const& r, long long levels) {
        for (long long v : {static_cast<long long>(r.hRes), static_cast<long long>(r.vRes), levels}) {
            payload.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
            payload.push_back(static_cast<unsigned char>(v & 0xFF));
        }
    };
    // Black components must come before the colour ones. Kind 2 has 1 + 3 components, so the block
    // is 2 + 4 * 6 = 26 bytes long.
    for (int i = 0; i < black; ++i)
        component(resolutionK, levelsK);
    for (int i = 0; i < colour; ++i)
        component(resolutionCMY, levelsCMY);
    return Expand(
        key, {ToParameter(static_cast<unsigned long long>(payload.size())), ABuffer(payload.data(), payload.size())});
}

ABuffer APCLServer::RasterDataFormatBorraneRGB(AQVString const& key)
{
    return Expand(key, ConverterResolutionWords());
}

ABuffer APCLServer::MediaSensorOn(AQVString const& key)
{
    // Needs both a printer with the sensor and a job that turns it on.
    if (!PrinterInfo()->SupportsAutoWidthSensor() || !JobSettings()->GetMediaWidthSensor())
        return ABuffer();
    return GetTemplate(key);
}

ABuffer APCLServer::PageCount(AQVString const& key)
{
    // Duplex jobs send 0 as well, whatever their count. The largest count sent as itself is 65535;
    // without the limit 65537 would go out as 1.
    long long const sides = JobSettings()->GetTotalSidesImaged();
    // A count the word cannot hold (or a negative one) is sent as 0, the
    // printer's "unknown".
    long long const n = !JobSettings()->GetDuplexSetting() && sides >= 0 && sides < 65536 ? sides : 0;
    return Expand(key, {Word(n)});
}

ABuffer APCLServer::Resolution(AQVString const& key)
{
    double h = 0;
    double v = 0;
    ConverterResolution(h, v);
    // Only the horizontal value is used, as decimal text: 600.0 becomes "600".
    return Expand(key, {ToParameter(h)});
}

// The fixed byte 4 is also what ColorBrightness sends for unchanged settings.
ABuffer APCLServer::ColorByteFour(AQVString const& key)
{
    return Expand(key, {Byte(4)});
}

ABuffer APCLServer::ColorBrightness(AQVString const& key)
{
    IJobSettingsServer* job = JobSettings();
    // One differing setting among brightness, saturation, tone and the four inks is enough to
    // change the byte from 4 to 0.
    bool const defaults = job->GetBrightnessLevelSetting() == job->GetBrightnessDefaultLevelSetting() &&
        job->GetSaturationLevelSetting() == job->GetSaturationDefaultLevelSetting() &&
        job->GetColorToneLevelSetting() == job->GetColorToneDefaultLevelSetting() &&
        job->GetBlackAdjustmentLevelSetting() == job->GetBlackDefaultAdjustmentLevelSetting() &&
        job->GetCyanAdjustmentLevelSetting() == job->GetCyanDefaultAdjustmentLevelSetting() &&
        job->GetMagentaAdjustmentLevelSetting() == job->GetMagentaDefaultAdjustmentLevelSetting() &&
        job->GetYellowAdjustmentLevelSetting() == job->GetYellowDefaultAdjustmentLevelSetting();
    return Expand(key, {Byte(defaults ? 4 : 0)});
}

ABuffer APCLServer::InkDensity(AQVString const& key)
{
    // Shifts the signed level to an unsigned byte: -4 becomes 0 and 0 becomes 4. A level below -4
    // would wrap, -5 to 255.
    return Expand(key, {Byte(JobSettings()->GetInkDensityLevelSetting() + 4)});
}

ABuffer APCLServer::ColorOnPage(AQVString const& key)
{
    return Expand(key, {Byte(1)});
}

ABuffer APCLServer::FullBleedOversprays(AQVString const& key)
{
    IJobSettingsServer* job = JobSettings();
    // Without full bleed there is no overspray to announce.
    if (!job->GetPhysicalMediaSizeFullBleed())
        return ABuffer();
    PMRect const overspray =
        PrinterInfo()->GetOversprayMargins(job->GetPhysicalMediaSizeCodeName(), job->GetOversprayScale());
    double h = 0;
    double v = 0;
    ConverterResolution(h, v);
    // The margins are in 1/2400 inch and are scaled to dots, top by the vertical and left by the
    // horizontal resolution. Adding 0.5 before trunc rounds values from 0 up to the nearest dot:
    // 90 at 600 dpi is 22.5, sent as 23.
    auto const top = static_cast<long long>(std::trunc(overspray.top * v / 2400 + 0.5));
    auto const left = static_cast<long long>(std::trunc(overspray.left * h / 2400 + 0.5));
    return Expand(key, {Word(top), Word(left)});
}

ABuffer APCLServer::MinimizeBottomMargin(AQVString const& key)
{
    // Where the choice is unsupported nothing is sent, not even the "off" form.
    if (!JobSettings()->GetMinimizeBottomMarginSupport())
        return ABuffer();
    return Expand(key,
                  {TemplateOf(JobSettings()->GetMinimizeBottomMargin() ? "pdl-minimize-bottom-margin-on"
                                                                       : "pdl-minimize-bottom-margin-off")});
}

ABuffer APCLServer::PageOrientation(AQVString const& key)
{
    return Expand(key, {TemplateOf(OrientationKey(UTF8Text(JobSettings()->GetPageOrientation())))});
}

void RegisterAPCLServer()
{
    // APCLServer leaves Retain and Release undefined, so ASharedObject supplies the class that can
    // be created. The lambda captures nothing and therefore converts to the plain function pointer
    // the registry takes; the cast gives it the matching return type.
    RegisterPDLServerClass("APCLServer", [] { return static_cast<IPDLServer*>(ASharedObject<APCLServer>::Create()); });
}
