// The raster filter mode of the driver program: the job of the command line
// run in this process; its wait status becomes the exit code.
#ifndef RASTERJOB_ARASTERFILTERMODE_H
#define RASTERJOB_ARASTERFILTERMODE_H

#include <frontend/AJob.h>
#include <frontend/IFilterRunMode.h>
#include <rasterjob/StartedRasterizer.h>

#include <optional>
#include <utility>

class ARasterFilterMode : public IFilterRunMode {
public:
    explicit ARasterFilterMode(AJob const& job, std::optional<StartedRasterizer> started = std::nullopt)
        : job_(job), started_(std::move(started))
    {
    }
    int Run() override;
    long Retain() override { return ++count_; }
    long Release() override;

private:
    AJob job_;
    std::optional<StartedRasterizer> started_;
    long count_ = 1;
};

// Null (the process then ends with 1) when the command line is no valid
// filter command line.
// `started`: the job's rasterizer runs already (the start program's).
IFilterRunMode* CreateRasterJobFilterMode(int argc, char** argv,
                                          std::optional<StartedRasterizer> started = std::nullopt);

#endif
