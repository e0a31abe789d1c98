// The raster job's two pre-filter programs: the image enhancer (optional,
// installed with the driver) and the system's PDF-to-raster converter.
#ifndef RASTERJOB_APREFILTERS_H
#define RASTERJOB_APREFILTERS_H

#include <frontend/AFilter.h>

#include <rasterjob/PreFilterOptions.h>
#include <rasterjob/StartedRasterizer.h>

#include <optional>
#include <string>
#include <vector>

class PPDView;

class AImager : public AFilter {
public:
    // Null when the program is not installed or the filter cannot be made.
    static AImager* Create(AJob const& job);
    AImager(AJob const& job, trvutils::AQVString const& program) : AFilter(job, program) {}
    bool PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information) override;
};

class ARasterizer : public AFilter {
public:
    static ARasterizer* Create(AJob const& job);
    ARasterizer(AJob const& job, trvutils::AQVString const& program) : AFilter(job, program) {}
    // Removes the job's copy of the PPD.
    ~ARasterizer() override;
    ARasterizer(ARasterizer const&) = delete;
    ARasterizer& operator=(ARasterizer const&) = delete;
    // The job's options, and the job's copy of the queue's PPD (JobPPD.h) in
    // the job's temporary folder as the program's PPD; the queue's PPD when
    // no copy can be written.
    bool PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information) override;
    // The colour profile the program is told of in the job's copy of the PPD
    // (JobProfilePath); empty when none, or when it reads the queue's PPD.
    std::string const& GetColorProfile() const { return colorProfile_; }
    // Options from these inputs rather than from the model's (a rasterizer
    // started before the model is loaded).
    void UseInputs(RasterizerInputs const& inputs) { inputs_ = inputs; }
    // No warnings about the job's options (another rasterizer of the job
    // gives them).
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // Everything the program is started with: program, arguments, environment
    // and the job's copy of the PPD in place of its temporary path. Two
    // rasterizers with the same launch write the same raster.
    std::string DescribeLaunch();
    // What holding the job's custom ring to the PPD's ranges changed, once
    // the options are prepared (said in the job's log unless quiet).
    std::vector<std::string> const& GetHeldDiameterMessages() const { return heldMessages_; }
    // The job's copy of the PPD (empty when none); removed with the rasterizer.
    std::string const& GetJobPPDPath() const { return jobPPDPath_; }
    // The rasterizer the start program started (it runs as this process's
    // child): taken over as it was launched; its copy of the PPD is this
    // rasterizer's.
    void Adopt(StartedRasterizer const& started);
    // The queue's PPD as the job reads it and the bytes it was read from
    // (null when they are not the file's), both borrowed and kept while the
    // rasterizer prepares its options; without them it reads the queue's
    // PPD itself.
    void UseQueuePPD(PPDView const* ppd, std::string const* text)
    {
        queuePPD_ = ppd;
        queuePPDText_ = text;
    }

private:
    // A custom ring's diameters are held to the PPD's ranges (none without a PPD).
    void HoldDiameters(PPDView const* ppd);
    // The job's copy from the queue's PPD text (empty: no copy).
    void WriteJobPPD(std::string const& master, std::string const& text);

    std::string jobPPDPath_;
    std::string jobPPDText_;
    std::string colorProfile_;
    std::optional<RasterizerInputs> inputs_;
    std::string adoptedLaunch_;  // the launch of a rasterizer taken over
    std::vector<std::string> heldMessages_;
    bool quiet_ = false;
    PPDView const* queuePPD_ = nullptr;
    std::string const* queuePPDText_ = nullptr;
};

// $CUPS_SERVERBIN/filter/pdftoraster.
trvutils::AQVString RasterizerProgramPath();
// The enhancer's path of the build, or TRV_IMAGER_PROGRAM when set.
trvutils::AQVString ImagerProgramPath();

#endif
