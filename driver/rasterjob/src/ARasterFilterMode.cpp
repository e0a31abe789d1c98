/*
 * Builds the object that runs one raster job, handing it a rasterizer that may already have been
 * started, and ties its lifetime to a reference count.
 */
#include <rasterjob/ARasterFilterMode.h>

#include <rasterjob/RasterFilterRun.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>

#include <exception>
#include <new>
#include <utility>

int ARasterFilterMode::Run()
{
    return RunRasterFilterJob(job_, std::move(started_));
}

long ARasterFilterMode::Release()
{
    // Kept in a local because count_ is gone once the object deletes itself.
    long const left = --count_;
    if (left == 0)
        delete this;
    return left;
}

IFilterRunMode* CreateRasterJobFilterMode(int argc, char** argv, std::optional<StartedRasterizer> started)
{
    try {
        // The queue's PPD as the start program read it: not read again.
        if (started && !started->masterPPDText.empty())
            ACUPSEnvironment::Instance().TakePPDFileText(std::move(started->masterPPDPath),
                                                         std::move(started->masterPPDText));
        AJob const job(argv, argc);
        // A failed allocation here returns null without an error line; a std::exception thrown in
        // this block is logged before null is returned.
        return new (std::nothrow) ARasterFilterMode(job, std::move(started));
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << error.what() << std::endl;
        return nullptr;
    }
}
