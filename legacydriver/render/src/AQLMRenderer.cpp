/*
 * Sends a job as lists of command keys around raster rows encoded by a single AQLMPDLGenerator.
 * StartPage, RenderBand and SendSkipRows reach that generator through Generator(), so the seed
 * rows blanked at the page start are the ones later rows build on. The lists and the PJL step are
 * virtual: derived renderers change what is sent, while StartJob keeps the order.
 */
#include "legacyrender/AQLMRenderer.h"

#include <render/AQLMPDLGenerator.h>

using trvutils::AQVString;

namespace classic {

// Both are defined here because unique_ptr needs the complete AQLMPDLGenerator type to destroy it,
// and the header only declares that class.
AQLMRenderer::AQLMRenderer() = default;
AQLMRenderer::~AQLMRenderer() = default;

void AQLMRenderer::StartJob()
{
    // Destroys a generator left from an earlier job first; the assignment alone would build the
    // new one while the old still existed.
    generator_.reset();
    generator_ = std::make_unique<AQLMPDLGenerator>(static_cast<IPDLCommandProvider*>(this));
    SendCommands(GetInitialResetCommands());
    SendPJLJobHeader();
    SendCommands(GetPCLJobHeaderCommands());
}

void AQLMRenderer::EndJob()
{
    generator_.reset();
    AFeltroonRenderer::EndJob();
}

void AQLMRenderer::StartPage()
{
    Generator().StartPage();
    AFeltroonRenderer::StartPage();
}

void AQLMRenderer::EndPage()
{
    EndQLMPage();
}

CommandKeys AQLMRenderer::GetInitialResetCommands()
{
    return {AQVString("pdl-flush-raster"), AQVString("pdl-reset"), AQVString("pdl-end-job")};
}

CommandKeys AQLMRenderer::GetPCLJobHeaderCommands()
{
    CommandKeys keys;
    // Order matters: a derived renderer overwrites index 2, so the born-on date must remain the
    // third key.
    for (char const* key : {"pdl-language-version",    "pdl-reset",
                            "pdl-pcl-born-on-date",    "pdl-media-source",
                            "pdl-ink-dry-time",        "pdl-duplex-mode",
                            "pdl-media-size",          "pdl-media-type",
                            "pdl-media-type-sub-type", "pdl-sliders-faltrine",
                            "pdl-print-quality",       "pdl-page-count",
                            "pdl-resolution",          "pdl-paper-width-height",
                            "pdl-color-mode",          "pdl-flip-vertical",
                            "pdl-color-saturation",    "pdl-color-brightness",
                            "pdl-color-tone",          "pdl-ink-density",
                            "pdl-color-space-mode",    "pdl-media-sensor-on"})
        keys.emplace_back(key);
    return keys;
}

CommandKeys AQLMRenderer::GetBeginPageCommands()
{
    CommandKeys keys;
    for (char const* key : {"pdl-media-source-preload", "pdl-color-on-page", "pdl-max-raster-width",
                            "pdl-full-bleed-oversprays", "pdl-raster-data-format-krgb", "pdl-raster-cmd-start"})
        keys.emplace_back(key);
    return keys;
}

CommandKeys AQLMRenderer::GetEndPageCommands()
{
    return {AQVString("pdl-raster-cmd-skip"), AQVString("pdl-raster-cmd-end"), AQVString("pdl-form-feed")};
}

CommandKeys AQLMRenderer::GetEndJobCommands()
{
    CommandKeys keys;
    AppendQLMEndOfJob(keys);
    return keys;
}

void AQLMRenderer::RenderBand(ARasterBandRef const& band, ABucket const& parameters)
{
    AQLMPDLGenerator& generator = Generator();
    // Set for each band, since a generator newly made by StartJob or Generator() has not been told
    // the choice.
    generator.SetBlackPlaneEnabled(SendsBlackPlane());
    generator.ConsumeBand(band, parameters);
}

void AQLMRenderer::SendSkipRows(ABucket const& parameters)
{
    Generator().SkipRows(parameters);
}

AQLMPDLGenerator& AQLMRenderer::Generator()
{
    // Covers pages driven without StartJob, or after EndJob has released the generator.
    if (!generator_)
        generator_ = std::make_unique<AQLMPDLGenerator>(static_cast<IPDLCommandProvider*>(this));
    return *generator_;
}

}  // namespace classic
