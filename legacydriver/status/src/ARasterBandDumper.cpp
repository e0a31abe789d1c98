/*
 * Writes the raw raster data of each page to a dump file of its own. PrepareJob comes first
 * because the job number is part of the file name; BeginPage then opens the file, ProcessBand
 * appends to it and EndPage closes it. A file that could not be opened just means that bands are
 * skipped.
 */
#include <legacystatus/ARasterBandDumper.h>

#include <frontend/AJob.h>
#include <frontend/DumpUtils.h>
#include <raster/ARasterBand.h>
#include <raster/ARasterPage.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace classic {

ARasterBandDumper::~ARasterBandDumper()
{
    EndPage();
}

std::string ARasterBandDumper::FileName(long jobID, std::int32_t page, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t bitsPerPixel)
{
    char name[1023];
    // Job 12, page 1, 2550 by 3300 at 24 bits gives "12(1)-2550x3300.3.raw".
    std::snprintf(name, sizeof name, "%ld(%d)-%ux%u.%u.raw", jobID, page, width, height, bitsPerPixel / 8);
    return name;
}

void ARasterBandDumper::PrepareJob(AJob const& job)
{
    jobID_ = job.GetJobId();
}

void ARasterBandDumper::BeginPage(ARasterPage const& page)
{
    EndPage();
    std::string name =
        FileName(jobID_, page.GetPageNumber(), page.GetWidth(), page.GetHeight(), page.GetBitsPerPixel());
    // Made new (never through a link) by the filter's user, readable by it alone.
    descriptor_ = DumpUtils::GetFileInsideFolderDesc(DumpUtils::kDumpTypeRaw, trvutils::AQVString(name.c_str()), 0600);
}

void ARasterBandDumper::ProcessBand(ARasterBand const& band)
{
    if (descriptor_ < 0 || band.GetData() == nullptr)
        return;
    std::uint8_t const* data = band.GetData();
    std::uint64_t bytes = band.GetHeight() * band.GetRowBytes();
    while (bytes > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t put = ::write(descriptor_, data, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;  // a dump that cannot be written is not a reason to stop printing
        data += put;
        bytes -= static_cast<std::uint64_t>(put);
    }
}

void ARasterBandDumper::EndPage()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    // Makes a second EndPage, such as the destructor's, do nothing.
    descriptor_ = -1;
}

}  // namespace classic
