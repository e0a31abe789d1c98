// The older build's CUPS filter job: the raster filter job of the driver
// with the older pieces put in. Its settings come from the job's options
// through a job ticket (ReadClassicJobSettings); its status is the older
// build's (AJobStatus: printer status and interpreter by the older roles,
// set up over the printer connection with the job's pen configuration); its
// renderer is the one the model names, the older renderers registered
// beside the newer ones; its bands pass the disc clipper and then, when the
// settings ask for raw dumps, the band dumper; the raster page's job
// parameters are set before the first page.
#ifndef CLASSICENTRY_ACLASSICRASTERFILTER_H
#define CLASSICENTRY_ACLASSICRASTERFILTER_H

#include <legacystatus/AJobStatus.h>
#include <legacystatus/ARasterBandDumper.h>
#include <legacystatus/ARasterPageJobParameters.h>
#include <rasterjob/ARasterFilter.h>
#include <ticketsettings/IJobStateKeeper.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace classic {

class AJobSettings;
class APrinterInformation;

class AClassicRasterFilter final : public ARasterFilter {
public:
    explicit AClassicRasterFilter(AJob const& job);
    ~AClassicRasterFilter() override;

    // The raster page's job parameters (set when the renderer is made).
    ARasterPageJobParameters const& GetJobParameters() const { return jobParameters_; }

protected:
    void LoadJobSettings() override;
    ::IStatusInterpreter* CreateStatusInterpreter() override;
    void CheckJobSettings() override;
    // The connection reports to the older interpreter; both printer
    // statuses stand on it: the older one for the job's status, the
    // driver's for its renderer and disc clipper.
    bool OpenPrinterConnection(PrinterOpening const& opening, IIOConnection*& connection) override;
    IRenderer* CreateRenderer() override;
    bool PrintPages() override;
    void ProcessBand(ARasterBand const& band) override;
    void PageRendered() override;
    void RasterUnreadable() override;
    bool DumpsRawPages() const override { return false; }

private:
    APrinterInformation* classicInformation_ = nullptr;
    std::unique_ptr<AJobSettings> settings_;
    // The job-state code the reading of the ticket reports; handed to the
    // status once it exists.
    AJobStateHolder jobState_;
    std::unique_ptr<AJobStatus> status_;
    std::vector<std::unique_ptr<IRasterBandProcessor>> processors_;
    ARasterPageJobParameters jobParameters_;
    bool pageBegun_ = false;
};

}  // namespace classic

#endif
