// The older build's QLM renderer: fixed command lists for the job start, the
// page start, the page end and the job end, and per raster row one black-plane
// row (method 9) and one colour row (method 10), sent through the QLM raster
// generator, whose row buffers are sized from each row's own length. Only its
// derived renderers are registered.
#ifndef LEGACYRENDER_AQLMRENDERER_H
#define LEGACYRENDER_AQLMRENDERER_H

#include <render/AFeltroonRenderer.h>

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

    // The rows of the record through the raster generator, each a black-plane
    // row (when the renderer sends that plane) and a colour row, until the
    // job is cancelled. A row without black data sends an empty black row.
    void RenderBand(ARasterBandRef const& band, ABucket const& parameters) override;
    void SendSkipRows(ABucket const& parameters) override;
    // Whether rows carry a black-plane row; here always.
    virtual bool SendsBlackPlane() const { return true; }

private:
    AQLMPDLGenerator& Generator();

    std::unique_ptr<AQLMPDLGenerator> generator_;
};

}  // namespace classic

#endif
