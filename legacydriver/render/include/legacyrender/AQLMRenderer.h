// The older build's QLM renderer: fixed command lists for the job start, the
// page start, the page end and the job end, and per raster row one black-plane
// row (method 9) and one colour row, sent through the QLM raster generator.
// Only its derived renderers are registered.
#ifndef LEGACYRENDER_AQLMRENDERER_H
#define LEGACYRENDER_AQLMRENDERER_H

#include <render/AFeltroonRenderer.h>

#include <cstdint>
#include <memory>

class AQLMPDLGenerator;

namespace classic {

class AQLMRenderer : public AFeltroonRenderer {
public:
    // Makes a new row generator, then sends the initial reset, the PJL and the
    // PCL job headers.
    void StartJob() override;
    // Releases the row generator, then sends the end-job list.
    void EndJob() override;
    // Counts the page and blanks both seed rows before the begin-page list.
    void StartPage() override;
    // A cancelled page first ends its raster data with zero bytes.
    void EndPage() override;

protected:
    AQLMRenderer();
    ~AQLMRenderer() override;

    // "pdl-flush-raster", "pdl-reset", "pdl-end-job".
    virtual CommandKeys GetInitialResetCommands();
    // Sends nothing here.
    virtual void SendPJLJobHeader() {}
    // The 22 keys of the PCL job header, the third "pdl-pcl-born-on-date".
    virtual CommandKeys GetPCLJobHeaderCommands();
    CommandKeys GetBeginPageCommands() override;
    CommandKeys GetEndPageCommands() override;
    // After an odd page count of a job printed on both sides with automatic
    // feed, a blank page; then "pdl-form-feed-banner", "pdl-reset",
    // "pdl-end-job".
    CommandKeys GetEndJobCommands() override;

    // Each row of the record, until the job is cancelled.
    void RenderBand(ARasterBandRef const& band, ABucket const& parameters) override;
    void SendSkipRows(ABucket const& parameters) override;
    // A black-plane row, then a colour row.
    virtual void RenderRow(std::uint8_t const* blackRow, std::uint64_t blackLength, std::uint8_t const* colourRow,
                           std::uint64_t colourLength);
    // A null or empty row sends an empty row command and keeps the seed.
    void SendBlackRow(std::uint8_t const* row, std::uint64_t length);
    void SendColorRow(std::uint8_t const* row, std::uint64_t length);

private:
    AQLMPDLGenerator& Generator();

    std::unique_ptr<AQLMPDLGenerator> generator_;
};

}  // namespace classic

#endif
