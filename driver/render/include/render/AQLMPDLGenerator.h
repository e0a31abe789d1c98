// The raster commands of the QLM printers: each row goes as a black-plane
// command (method 9, one bit per pixel) and a colour-plane command (method
// 10, three bytes per pixel), each compressed against the previous row of
// its plane; blank rows go as one skip command. Rows are compressed into a
// scratch buffer and copied into pooled buffers of their compressed size,
// handed on by reference: the steady state allocates nothing per row, and a
// row waiting to be written holds no more memory than its bytes. A band's
// colour rows, whose seeds are known (each the row before it), are
// compressed a slice at a time on the row threads (raster/RowWorkers.h),
// the next slice while one is sent in order with the black rows; the
// stream is the same on any number of threads.
#ifndef RENDER_AQLMPDLGENERATOR_H
#define RENDER_AQLMPDLGENERATOR_H

#include "render/ABufferPool.h"
#include "render/IPDLCommandProvider.h"
#include "render/IQLMBandConsumer.h"

#include <raster/AMode9Compression.h>
#include <raster/RowWorkers.h>
#include <raster/UninitializedBytes.h>

#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <memory>
#include <vector>

class AQLMPDLGenerator : public IQLMBandConsumer {
public:
    // Fetches the four row command templates ("pdl-raster-cmd-transfer-row",
    // "pdl-raster-plane-size-begin", "pdl-raster-plane-size-end",
    // "pdl-raster-cmd-skip-last") once, through the provider, which is
    // borrowed and must outlive the generator. The colour rows are
    // compressed on `threads` threads (RowWorkers; 0: as the processors
    // allow).
    explicit AQLMPDLGenerator(IPDLCommandProvider* commandProvider, unsigned threads = 0);
    ~AQLMPDLGenerator() override;
    AQLMPDLGenerator(AQLMPDLGenerator const&) = delete;
    AQLMPDLGenerator& operator=(AQLMPDLGenerator const&) = delete;

    void StartPage() override;
    // Sends the plane-size begin command, then the rows, asking IsCancelled
    // before each row. The begin command opens an escape sequence that its
    // rows continue: it goes in one command with the band's first row, so
    // that a band cancelled before its first row sends nothing, and a purge
    // of the commands not yet written never leaves the begin without a row.
    // A record without black data sends, per row, the count 0 and no data
    // (the printer repeats its seed row); so does one without colour data.
    void ConsumeBand(ARasterBandRef const& band, ABucket const& parameters) override;
    // A height of 0 sends nothing; otherwise both seeds are reset (the
    // printer's seed rows are blank after a skip) and the skip is sent.
    void SkipRows(ABucket const& parameters) override;
    void SetBlackPlaneEnabled(bool enabled) override { blackPlaneEnabled_ = enabled; }

    // Buffers lent out or kept for reuse.
    ABufferPool const& Pool() const noexcept { return pool_; }

    void EncodeRow(std::uint8_t const* blackRow, std::uint64_t blackLength, std::uint8_t const* colourRow,
                   std::uint64_t colourLength);
    void EncodeBlackRow(std::uint8_t const* row, std::uint64_t length);
    void EncodeColourRow(std::uint8_t const* row, std::uint64_t length);
    void ResetBlackSeed();
    void ResetColourSeed();

private:
    // One row command: the byte count, the plane's command, the data; the
    // band's first row is led by the plane-size begin command.
    void SendRow(trvutils::AQVString const& key, trvutils::ABuffer const& command, trvutils::ABuffer const& data);
    void SendCount(trvutils::AQVString const& key, std::uint64_t count, std::int32_t kind);
    // The scratch buffer's `size` compressed bytes in a pooled buffer.
    trvutils::ABuffer Lend(std::size_t size);
    trvutils::ABuffer Lend(std::uint8_t const* bytes, std::size_t size);
    // Sizes the colour seed and two halves of `slice` slots for rows of
    // `length` bytes.
    void FitColourSlots(std::uint64_t length, std::uint64_t slice);
    // Posts `count` colour rows of `length` bytes, `stride` apart, to the
    // row threads, compressed into the slots of `half`: the first against
    // `seed` (null: the colour seed), each other against the row before it.
    // The caller waits (workers_.Wait) before it reads them or posts again.
    void PostColourRows(std::uint8_t const* rows, std::uint8_t const* seed, std::uint64_t stride, std::uint64_t count,
                        std::uint64_t length, std::uint64_t half);
    // Gives the seed the row's length: kept bytes stay, new bytes take the
    // plane's blank value. Sized on the row, not once per job, so a wider
    // later page cannot run past it.
    static void FitSeed(trvutils::ABuffer& seed, std::uint64_t length, unsigned char blank);

    IPDLCommandProvider* commandProvider_;
    trvutils::AQVString const transferRowKey_;
    trvutils::AQVString const planeSizeBeginKey_;
    trvutils::AQVString const planeSizeEndKey_;
    trvutils::AQVString const skipLastKey_;
    trvutils::AQVString const rowDataKey_;
    trvutils::ABuffer transferRowCommand_;
    trvutils::ABuffer planeSizeBeginCommand_;
    trvutils::ABuffer planeSizeEndCommand_;
    trvutils::ABuffer skipLastCommand_;
    ABufferPool pool_;
    trvutils::ABuffer scratch_;
    std::unique_ptr<AMode9Compression> compressor_;
    trvutils::ABuffer blackSeed_;
    trvutils::ABuffer colourSeed_;
    bool blackPlaneEnabled_ = true;
    // The band's begin command waits for its first row.
    bool bandBeginPending_ = false;
    RowWorkers workers_;
    // Two slices' compressed colour rows, one slot of the largest size
    // each, and their sizes: one half sent while the other is compressed.
    UninitializedBytes colourSlots_;
    std::size_t colourRoom_ = 0;
    std::vector<std::size_t> colourSizes_;
    // What each half's compression reads and writes.
    struct ColourSlice {
        std::uint8_t const* rows;
        std::uint8_t const* seed;
        std::uint64_t stride, length;
        std::size_t room;
        std::uint8_t* slots;
        std::size_t* sizes;
    };
    ColourSlice colourSlices_[2] = {};
};

#endif
