// The queries of a job on the resolution table: its print modes, the
// resolutions and levels of its three stages, its raster format, black
// extraction and k-fortification, and its pen configuration.
#include <printerinfo/APrinterInformation.h>

#include "NodeHelpers.h"

#include <io/IPensConfig.h>

#include <printerdb/AAttribute.h>
#include <printerdb/IJobSettingsServer.h>

#include <raster/IRasterFormat.h>

using trvutils::AQVString;

namespace {

// The job's print quality mapped through the resolution table.
struct JobMode {
    // The media type's code name, used together with mode and pen as the key into the resolution
    // table.
    AQVString media;
    // The mapped mode, not the print quality as the job states it.
    AQVString mode;
    AQVString pen;
};

// Gathers the three keys that the resolution lookups need. The mode is filled in second, because
// the mapping itself depends on the media and the pen configuration.
JobMode ModeOf(APrinterInformation& info, IJobSettingsServer& job)
{
    JobMode m{job.GetMediaTypeCodeName(), AQVString(), job.GetPenConfig()};
    m.mode = info.GetMappedPrintQuality(m.media, job.GetPrintQuality(), m.pen);
    return m;
}

// Shared by the resolution queries below: it maps the job's quality and reads one horizontal and
// vertical pair from the given section of the table. The sections are "from-converter",
// "to-renderer" and "to-device".
PMResolution Pair(APrinterInformation& info, IJobSettingsServer* jobSettings, char const* section,
                  char const* horizontal, char const* vertical)
{
    JobMode const m = ModeOf(info, JobOf(jobSettings));
    return info.GetResolutionPair(m.media, m.mode, m.pen, section, horizontal, vertical);
}

}  // namespace

AQVString APrinterInformation::GetJobPrintMode(IJobSettingsServer* jobSettings)
{
    return ModeOf(*this, JobOf(jobSettings)).mode;
}

// Differs from GetJobPrintMode only in starting from the job's adjusted print quality; media and
// pen configuration are the same.
AQVString APrinterInformation::GetJobAdjustedPrintMode(IJobSettingsServer* jobSettings)
{
    IJobSettingsServer& job = JobOf(jobSettings);
    return GetMappedPrintQuality(job.GetMediaTypeCodeName(), job.GetAdjustedPrintQuality(), job.GetPenConfig());
}

// Compares the mapped mode, so a job quality with another name also counts when the table maps it
// to "highest".
bool APrinterInformation::IsHighestQualityMode(IJobSettingsServer* jobSettings)
{
    return GetJobPrintMode(jobSettings) == AQVString("highest");
}

// The converter stage has one resolution for all channels, while the two later stages keep black
// apart from the color channels.
PMResolution APrinterInformation::GetInputResolution(IJobSettingsServer* jobSettings)
{
    return Pair(*this, jobSettings, "from-converter", "horizontal-res", "vertical-res");
}

PMResolution APrinterInformation::GetInputKResolution(IJobSettingsServer* jobSettings)
{
    return Pair(*this, jobSettings, "to-renderer", "horizontal-res-K", "vertical-res-K");
}

PMResolution APrinterInformation::GetInputRGBResolution(IJobSettingsServer* jobSettings)
{
    return Pair(*this, jobSettings, "to-renderer", "horizontal-res-RGB", "vertical-res-RGB");
}

PMResolution APrinterInformation::GetOutputKResolution(IJobSettingsServer* jobSettings)
{
    return Pair(*this, jobSettings, "to-device", "horizontal-res-K", "vertical-res-K");
}

PMResolution APrinterInformation::GetOutputCMYResolution(IJobSettingsServer* jobSettings)
{
    return Pair(*this, jobSettings, "to-device", "horizontal-res-CMY", "vertical-res-CMY");
}

// Finds the resolution entry for the job's media, mapped mode and pen configuration. The optional
// `pen` receives the configuration name, which saves a caller that needs both from asking the job
// again.
AAttribute* APrinterInformation::GetJobResolutionNode(IJobSettingsServer* jobSettings, AQVString* pen)
{
    JobMode const m = ModeOf(*this, JobOf(jobSettings));
    if (pen != nullptr)
        *pen = m.pen;
    return GetResolutionNode(m.media, m.mode, m.pen);
}

std::int64_t APrinterInformation::GetLevelsPerColorK(IJobSettingsServer* jobSettings)
{
    return GetJobResolutionNode(jobSettings)->GetIntegerValForChild("to-device levels-per-color-K");
}

std::int64_t APrinterInformation::GetLevelsPerColorCMY(IJobSettingsServer* jobSettings)
{
    return GetJobResolutionNode(jobSettings)->GetIntegerValForChild("to-device levels-per-color-CMY");
}

// A format returned here has to be released by the caller, as JobFormatHasBlackPlane does.
IRasterFormat* APrinterInformation::GetJobRasterFormat(IJobSettingsServer* jobSettings)
{
    IJobSettingsServer& job = JobOf(jobSettings);
    // The converter format maps the quality itself.
    return GetConverterRasterFormat(job.GetMediaTypeCodeName(), job.GetPrintQuality(), job.GetPenConfig(),
                                    job.GetColorMode(), job.GetBrightwakeIsActive());
}

// Gates the black-channel queries below. A job without a raster format counts as having no black
// plane.
bool APrinterInformation::JobFormatHasBlackPlane(IJobSettingsServer* jobSettings)
{
    IRasterFormat* format = GetJobRasterFormat(jobSettings);
    if (format == nullptr)
        return false;
    // The data-format check fails exactly for the RGBW layout.
    bool const hasBlack = !format->CheckDataFormatA();
    // The answer is taken before the release, since the format may be gone afterwards.
    format->Release();
    return hasBlack;
}

// Tells whether black extraction is on for the job. The format is checked first, so a job without
// a black plane gets false whatever the table says.
bool APrinterInformation::IsBlackExtractionEnabled(IJobSettingsServer* jobSettings)
{
    if (!JobFormatHasBlackPlane(jobSettings))
        return false;
    AQVString pen;
    AAttribute* node = GetJobResolutionNode(jobSettings, &pen);
    // An entry named after the pen configuration takes the place of the mode's entry as a whole.
    // If it exists but lacks "black-extraction", the answer is the default false and not the
    // mode's own value.
    if (AAttribute* perPen = node->GetNamedChildNoThrow(pen, true))
        node = perPen;
    return node->GetChildBooleanVal("black-extraction", false);
}

// Uses the same black-plane gate as IsBlackExtractionEnabled, but reads the mode's entry alone,
// without looking for one of the pen configuration.
bool APrinterInformation::ReducesKChannel(IJobSettingsServer* jobSettings)
{
    if (!JobFormatHasBlackPlane(jobSettings))
        return false;
    return GetJobResolutionNode(jobSettings)->GetChildBooleanVal("reduce-k-channel", false);
}

// Has no black-plane check of its own: the number is read whatever the raster format, with 0.0 as
// the default.
double APrinterInformation::GetBlackExtractionAccuracy(IJobSettingsServer* jobSettings)
{
    return GetJobResolutionNode(jobSettings)->GetChildFloatVal("black-extraction-accuracy", 0.0);
}

// Read from the media type's data and not from the resolution table. The key is therefore the
// job's print quality as stated, without the mapping that the other queries apply. An empty media
// name is refused by GetPaperTypeDataNode.
int APrinterInformation::GetKFortification(IJobSettingsServer* jobSettings)
{
    IJobSettingsServer& job = JobOf(jobSettings);
    AAttributePath path("k-Fortification");
    path.AddPathComponent(job.GetPrintQuality());
    return static_cast<int>(GetPaperTypeDataNode(job.GetMediaTypeCodeName())->GetIntegerValForChild(path));
}

// Looks up the job's pen configuration by name and returns null if the registry doesn't know it.
IPensConfig* APrinterInformation::GetJobPensConfig(IJobSettingsServer* jobSettings)
{
    IJobSettingsServer& job = JobOf(jobSettings);
    IPensConfigRegistry* registry = GetPenConfigurationRegistry();
    if (registry == nullptr)
        return nullptr;
    IPensConfig* config = registry->FindByName(job.GetPenConfig());
    // The registry's lookup result is retained before it is handed out, so the caller owns one
    // reference and must release it. This differs from the registry getters, which return their
    // member without one.
    if (config != nullptr)
        config->Retain();
    return config;
}
