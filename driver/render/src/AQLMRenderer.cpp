/*
 * Runs a print job through AFeltroonRenderer's job and page steps, and passes page starts, bands
 * and skipped rows to one band consumer, made on first use. Where the model supports a dynamic
 * counter, its value goes into the PDL server's parameters before each band and before the base
 * class ends the job. A dynamic device info request then precedes the band's data, and another
 * heads the end-of-job commands.
 */
#include "render/AQLMRenderer.h"

#include "render/AQLMPDLGenerator.h"

#include <pdl/IPDLServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IPrinterStatus.h>

#include <trvutils/ADictionary.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

using trvutils::AQVString;

AQLMRenderer::~AQLMRenderer() = default;

// The job starts with the begin-job commands alone: no file outside the
// driver decides whether they go out.
void AQLMRenderer::StartJob()
{
    AFeltroonRenderer::StartJob();
}

void AQLMRenderer::EndJob()
{
    UpdateDynamicCounter(true);
    AFeltroonRenderer::EndJob();
}

void AQLMRenderer::StartPage()
{
    AFeltroonRenderer::StartPage();
    GetBandConsumer()->StartPage();
}

void AQLMRenderer::EndPage()
{
    EndQLMPage();
}

void AQLMRenderer::RenderBand(ARasterBandRef const& band, ABucket const& parameters)
{
    UpdateDynamicCounter(false);
    SendCommand(AQVString("pdl-dynamic-device-info-request"));
    GetBandConsumer()->ConsumeBand(band, parameters);
}

void AQLMRenderer::SendSkipRows(ABucket const& parameters)
{
    GetBandConsumer()->SkipRows(parameters);
}

CommandKeys AQLMRenderer::GetEndJobCommands()
{
    CommandKeys keys{AQVString("pdl-dynamic-device-info-request")};
    AppendQLMEndOfJob(keys);
    return keys;
}

void AQLMRenderer::UpdateDynamicCounter(bool endOfJob)
{
    if (printerStatus_ == nullptr || !printerInfo_->SupportsDynamicCounters())
        return;
    // Only the low byte is kept, and it is sent as a signed number: 300 becomes 44, and 200
    // becomes -56.
    auto const value = static_cast<std::int8_t>(printerStatus_->GetDynamicCounterValue(endOfJob) & 0xFF);
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt8Type, &value));
    trvutils::ADictionary parameters;
    parameters.SetData(AQVString("DynamicCounterValue"), number.get());
    if (IPDLServer* server = GetPDLServer())
        server->SetParameters(parameters);
}

IQLMBandConsumer* AQLMRenderer::GetBandConsumer()
{
    if (!bandConsumer_)
        bandConsumer_ = std::make_unique<AQLMPDLGenerator>(static_cast<IPDLCommandProvider*>(this));
    return bandConsumer_.get();
}
