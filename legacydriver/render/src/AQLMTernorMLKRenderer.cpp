/*
 * Reads the job's raster format in Init and keeps the answer in blackPlane_. The begin-page list
 * and, through SendsBlackPlane, the base's RenderBand both use it, so the announced format matches
 * the rows sent. Init must therefore precede the first page.
 */
#include "legacyrender/AQLMTernorMLKRenderer.h"

#include <printerinfo/IPrinterInformation.h>
#include <raster/IRasterFormat.h>

using trvutils::AQVString;

namespace classic {

void AQLMTernorMLKRenderer::Init(IJobSettingsServer* jobSettings, ICommandSender* sender,
                                 IPrinterInformation* printerInfo, IPrinterStatus* printerStatus,
                                 trvutils::ABundle const& bundle)
{
    AQLMRenderer::Init(jobSettings, sender, printerInfo, printerStatus, bundle);
    IRasterFormat* format = printerInfo->GetJobRasterFormat(jobSettings);
    blackPlane_ = format != nullptr && format->HasBlack();
    // Gives back the reference obtained above, after HasBlack has been read.
    if (format != nullptr)
        format->Release();
}

CommandKeys AQLMTernorMLKRenderer::GetBeginPageCommands()
{
    CommandKeys keys;
    for (char const* key : {"pdl-media-source", "pdl-media-source-preload", "pdl-color-on-page", "pdl-max-raster-width",
                            "pdl-full-bleed-oversprays"})
        keys.emplace_back(key);
    keys.emplace_back(blackPlane_ ? "pdl-raster-data-format-krgb" : "pdl-raster-data-format-rgb");
    keys.emplace_back("pdl-raster-cmd-start");
    return keys;
}

}  // namespace classic
