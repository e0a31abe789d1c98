// The older driver's band processors: hooks into the band loop that see
// every band of every page in the order they were added (the disc clipper
// first). The dumper writes each page's bands, as they leave the processors
// before it, to one raw file per page in the front end's raw dump folder.
#ifndef LEGACYSTATUS_ARASTERBANDDUMPER_H
#define LEGACYSTATUS_ARASTERBANDDUMPER_H

#include <cstdint>
#include <string>

class AJob;
class ARasterBand;
class ARasterPage;

namespace classic {

class IRasterBandProcessor {
public:
    virtual ~IRasterBandProcessor() = default;
    virtual void PrepareJob(AJob const& job) = 0;
    // After the page's header was read.
    virtual void BeginPage(ARasterPage const& page) = 0;
    virtual void ProcessBand(ARasterBand const& band) = 0;
    virtual void EndPage() = 0;
    virtual void EndJob() = 0;
};

class ARasterBandDumper final : public IRasterBandProcessor {
public:
    ARasterBandDumper() = default;
    ~ARasterBandDumper() override;

    void PrepareJob(AJob const& job) override;
    // Opens "JOB(PAGE)-WIDTHxHEIGHT.BYTES.raw" (bytes per pixel, 0 below 8
    // bits) new, 0600, in the raw dump folder; a file that cannot be made
    // leaves the page undumped.
    void BeginPage(ARasterPage const& page) override;
    // The band's rows, whole.
    void ProcessBand(ARasterBand const& band) override;
    void EndPage() override;
    void EndJob() override {}

    static std::string FileName(long jobID, std::int32_t page, std::uint32_t width, std::uint32_t height,
                                std::uint32_t bitsPerPixel);

private:
    long jobID_ = 0;
    int descriptor_ = -1;
};

}  // namespace classic

#endif
