/*
 * Compresses raster rows and sends them as printer commands, black rows with AMode9Compression and
 * colour rows with EncodeMode10Row. Each row is coded against the one before it, its seed, so rows
 * must arrive in page order; a new page or a skip sets the seeds back to blank. Whole bands have
 * their colour rows compressed by worker threads while the calling thread sends finished rows in
 * order; EncodeRow handles a single row on the calling thread. Both ways share the seeds and frame
 * their output through SendRow.
 */
#include "render/AQLMPDLGenerator.h"

#include <raster/Mode10Encoder.h>

#include <trvutils/AQVException.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

using trvutils::ABuffer;
using trvutils::AQVString;

namespace {

constexpr std::uint64_t kPoolLimit = 32;
// Colour rows each row thread compresses at a time: a slice is this many
// per thread, and two slices are held, one sent while the next is
// compressed. Fewer would hand over more often; more would hold more
// compressed rows at once.
constexpr std::uint64_t kRowsPerThread = 8;
// Rows a thread takes at a time of a slice: the sending thread takes the
// runs the helpers have not begun when it needs the slice.
constexpr std::uint64_t kRowsPerRun = 4;
constexpr std::size_t kColourBytesPerPixel = 3;
// The planes have opposite blanks, so each seed must be filled with its own value.
constexpr unsigned char kBlackBlank = 0x00;
constexpr unsigned char kColourBlank = 0xFF;

// Room for `size` bytes; the scratch buffer only grows.
void FitScratch(ABuffer& scratch, std::uint64_t size)
{
    // Each row overwrites the scratch buffer from the start, so nothing in it needs to survive a
    // resize.
    if (scratch.size() < size)
        scratch.resize(static_cast<unsigned long>(size), false);
}

}  // namespace

AQLMPDLGenerator::AQLMPDLGenerator(IPDLCommandProvider* commandProvider, unsigned threads)
    : commandProvider_(commandProvider),
      transferRowKey_("pdl-raster-cmd-transfer-row"),
      planeSizeBeginKey_("pdl-raster-plane-size-begin"),
      planeSizeEndKey_("pdl-raster-plane-size-end"),
      skipLastKey_("pdl-raster-cmd-skip-last"),
      rowDataKey_("pdl-raster-row-data"),
      pool_(kPoolLimit),
      workers_(threads)
{
    if (commandProvider_ == nullptr)
        throw trvutils::AQVBadParameterException("AQLMPDLGenerator - no command provider");
    // The commands used for rows and skips are fetched once here, so sending a row needs no
    // lookup.
    transferRowCommand_ = commandProvider_->GetCommand(transferRowKey_);
    planeSizeBeginCommand_ = commandProvider_->GetCommand(planeSizeBeginKey_);
    planeSizeEndCommand_ = commandProvider_->GetCommand(planeSizeEndKey_);
    skipLastCommand_ = commandProvider_->GetCommand(skipLastKey_);
    compressor_ = std::make_unique<AMode9Compression>();
}

AQLMPDLGenerator::~AQLMPDLGenerator() = default;

void AQLMPDLGenerator::StartPage()
{
    ResetBlackSeed();
    ResetColourSeed();
}

// Colour is compressed a slice ahead of sending, while black is compressed row by row between the
// sends. For each row the black data goes before the colour data. The plane check divides the size
// by the row count, which avoids an overflow in rows times stride: 1000 bytes in 10 rows allow a
// stride of up to 100.
void AQLMPDLGenerator::ConsumeBand(ARasterBandRef const& band, ABucket const&)
{
    std::uint8_t const* colour = band.bytes.data();
    std::uint64_t const colourStride = colour != nullptr ? band.rowBytes : 0;
    std::uint8_t const* black = band.secondaryBytes.data();
    // A missing plane gets stride 0, so its rows are treated as empty further on.
    std::uint64_t const blackStride = black != nullptr ? band.secondaryRowBytes : 0;
    // A record whose rows would reach past its plane data is refused before
    // anything of it is sent.
    if ((colour != nullptr && band.rows != 0 && colourStride > band.bytes.size() / band.rows) ||
        (black != nullptr && band.rows != 0 && blackStride > band.secondaryBytes.size() / band.rows))
        throw trvutils::AQVBadParameterException("AQLMPDLGenerator::ConsumeBand - rows exceed the plane data");

    // The begin command leads the first row sent; a band that sends none
    // (cancelled, or no rows), or ends early, leaves none pending.
    bandBeginPending_ = true;
    struct BeginPending {
        bool& pending;
        ~BeginPending() { pending = false; }
    } const begin{bandBeginPending_};
    bool const hasColour = colour != nullptr && colourStride != 0 && band.rows != 0;
    // With 4 threads a slice is 32 rows, and the slots hold 64.
    std::uint64_t const slice = kRowsPerThread * workers_.GetThreads();
    if (hasColour)
        FitColourSlots(colourStride, slice);
    // Slices compressed, in turn into either half of the slots, while the
    // one before is sent; whatever ends the band waits for the one under
    // way, which reads the band and writes the slots.
    struct Posted {
        RowWorkers& workers;
        ~Posted()
        {
            // An exception leaving a destructor during unwinding would end the program, so it is
            // dropped here; one from the Wait in the loop below does reach the caller.
            try {
                workers.Wait();
            } catch (...) {
            }
        }
    } const posted{workers_};
    // The null seed stands for colourSeed_, so the first row continues from the last colour row
    // sent before this band.
    if (hasColour)
        PostColourRows(colour, nullptr, colourStride, std::min(slice, band.rows), colourStride, 0);
    // The last colour row sent becomes the seed, whenever the band ends.
    std::uint8_t const* lastColour = nullptr;
    // For 70 rows and a slice of 32, `first` runs 0, 32, 64 with counts 32, 32, 6 and halves 0, 1,
    // 0.
    for (std::uint64_t first = 0, half = 0; first < band.rows && !commandProvider_->IsCancelled();
         first += slice, half ^= 1) {
        std::uint64_t const count = std::min(slice, band.rows - first);
        if (hasColour) {
            // After this wait the current slice is ready to send. The other half has already been
            // sent, so the next slice may overwrite it.
            workers_.Wait();
            std::uint64_t const next = first + slice;
            // The next slice is seeded with the raw row just above it in the band, so it need not
            // wait for this slice to be sent.
            if (next < band.rows)
                PostColourRows(colour + next * colourStride, colour + (next - 1) * colourStride, colourStride,
                               std::min(slice, band.rows - next), colourStride, half ^ 1);
        }
        std::size_t const* const sizes = colourSizes_.data() + half * slice;
        std::uint8_t const* const slots = colourSlots_.data() + half * slice * colourRoom_;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (commandProvider_->IsCancelled())
                break;
            if (blackPlaneEnabled_)
                EncodeBlackRow(black, blackStride);
            if (black != nullptr)
                black += blackStride;
            // Without colour data the row still goes out, with a count of 0.
            if (!hasColour) {
                SendRow(transferRowKey_, transferRowCommand_, ABuffer());
                continue;
            }
            SendRow(transferRowKey_, transferRowCommand_, Lend(slots + i * colourRoom_, sizes[i]));
            // Set only after the send, so rows compressed but not sent on cancellation do not
            // become the seed.
            lastColour = colour + (first + i) * colourStride;
        }
    }
    // Only the first slice reads colourSeed_, and a sent row means that slice has been waited for,
    // so no worker is reading the seed now.
    if (lastColour != nullptr)
        std::memcpy(colourSeed_.data(), lastColour, colourStride);
}

// Must run before any slice is posted, because resizing would move the buffers the workers write
// to.
void AQLMPDLGenerator::FitColourSlots(std::uint64_t length, std::uint64_t slice)
{
    FitSeed(colourSeed_, length, kColourBlank);
    colourRoom_ = Mode10MaxCompressedSize(length);
    // The size has to be exactly two slices, since PostColourRows derives the slice length from
    // it; the slots, in contrast, only grow.
    colourSizes_.assign(2 * slice, 0);
    if (colourSlots_.size() < 2 * slice * colourRoom_)
        colourSlots_.resize(2 * slice * colourRoom_);
}

void AQLMPDLGenerator::PostColourRows(std::uint8_t const* rows, std::uint8_t const* seed, std::uint64_t stride,
                                      std::uint64_t count, std::uint64_t length, std::uint64_t half)
{
    std::uint64_t const slice = colourSizes_.size() / 2;
    // The work captures one pointer, which a std::function holds without
    // allocating; the slice it reads stays put until it is waited for.
    ColourSlice& work = colourSlices_[half];
    work = ColourSlice{rows,
                       seed != nullptr ? seed : colourSeed_.data(),
                       stride,
                       length,
                       colourRoom_,
                       colourSlots_.data() + half * slice * colourRoom_,
                       colourSizes_.data() + half * slice};
    ColourSlice const* const posted = &work;
    // Rows can be compressed in any order, because each one reads only raw rows and writes its own
    // slot and size. A slice of 32 rows is handed out as 8 runs of 4.
    workers_.Post(
        count,
        [posted](std::uint64_t first, std::uint64_t end) {
            ColourSlice const& s = *posted;
            for (std::uint64_t r = first; r < end; ++r) {
                std::uint8_t const* const row = s.rows + r * s.stride;
                // Only row 0 needs the separate seed; the others use the row one stride above.
                s.sizes[r] = EncodeMode10Row(row, r == 0 ? s.seed : row - s.stride, s.length, s.slots + r * s.room,
                                             s.room, s.length, kColourBytesPerPixel);
            }
        },
        kRowsPerRun);
}

void AQLMPDLGenerator::SkipRows(ABucket const& parameters)
{
    // A height of 0 sends nothing and leaves the seeds as they are.
    std::uint64_t const rows = parameters.Find<std::uint64_t>("band height");
    if (rows == 0)
        return;
    // The row after the gap is coded against blank, not against the last row before the skip.
    ResetBlackSeed();
    ResetColourSeed();
    commandProvider_->SendBuffer(planeSizeBeginKey_, planeSizeBeginCommand_, kCommandStart);
    // The begin command, the row count and the skip command form one command in three pieces, so
    // nothing may be sent between them.
    SendCount(skipLastKey_, rows, kCommandContinue);
    commandProvider_->SendBuffer(skipLastKey_, skipLastCommand_, kCommandEnd);
}

void AQLMPDLGenerator::EncodeRow(std::uint8_t const* blackRow, std::uint64_t blackLength, std::uint8_t const* colourRow,
                                 std::uint64_t colourLength)
{
    // The black row goes first, as in ConsumeBand; with the black plane disabled it is ignored.
    if (blackPlaneEnabled_)
        EncodeBlackRow(blackRow, blackLength);
    EncodeColourRow(colourRow, colourLength);
}

void AQLMPDLGenerator::EncodeBlackRow(std::uint8_t const* row, std::uint64_t length)
{
    // An empty row is still announced, with a count of 0, and does not change the seed.
    if (row == nullptr || length == 0) {
        SendRow(planeSizeEndKey_, planeSizeEndCommand_, ABuffer());
        return;
    }
    // The compressor takes a 32-bit length, so a longer row is refused before the cast could cut
    // it short.
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw trvutils::AQVBadParameterException("AQLMPDLGenerator::EncodeBlackRow - row too long");
    // The seed is brought to the row's length before compression and before the copy at the end,
    // which writes `length` bytes into it.
    FitSeed(blackSeed_, length, kBlackBlank);
    FitScratch(scratch_, AMode9Compression::MaxCompressedSize(length));
    std::uint32_t count = 0;
    std::uint32_t const n = compressor_->Compress(row, static_cast<std::uint32_t>(length), count, blackSeed_,
                                                  scratch_.data(), scratch_.size());
    SendRow(planeSizeEndKey_, planeSizeEndCommand_, Lend(n));
    std::memcpy(blackSeed_.data(), row, length);
}

void AQLMPDLGenerator::EncodeColourRow(std::uint8_t const* row, std::uint64_t length)
{
    if (row == nullptr || length == 0) {
        SendRow(transferRowKey_, transferRowCommand_, ABuffer());
        return;
    }
    FitSeed(colourSeed_, length, kColourBlank);
    FitScratch(scratch_, Mode10MaxCompressedSize(length));
    // Uses the scratch buffer instead of the slots, but the same seed that ConsumeBand reads and
    // updates.
    std::size_t const m = EncodeMode10Row(row, colourSeed_.data(), colourSeed_.size(), scratch_.data(), scratch_.size(),
                                          length, kColourBytesPerPixel);
    SendRow(transferRowKey_, transferRowCommand_, Lend(m));
    // The uncompressed row becomes the seed, and only after sending; if the send throws, the seed
    // stays at the row before.
    std::memcpy(colourSeed_.data(), row, length);
}

ABuffer AQLMPDLGenerator::Lend(std::size_t size)
{
    return Lend(scratch_.data(), size);
}

ABuffer AQLMPDLGenerator::Lend(std::uint8_t const* bytes, std::size_t size)
{
    // An empty row needs no pooled buffer.
    if (size == 0)
        return ABuffer();
    // The bytes are copied out so that the scratch buffer or slot can be reused for later rows.
    // The second figure is the larger of the two row capacities, so it does not vary with how well
    // a row compressed.
    ABuffer out = pool_.Get(size, std::max<std::uint64_t>(scratch_.size(), colourRoom_));
    std::memcpy(out.data(), bytes, size);
    return out;
}

void AQLMPDLGenerator::ResetBlackSeed()
{
    if (!blackSeed_.empty())
        std::memset(blackSeed_.data(), kBlackBlank, blackSeed_.size());
}

void AQLMPDLGenerator::ResetColourSeed()
{
    if (!colourSeed_.empty())
        std::memset(colourSeed_.data(), kColourBlank, colourSeed_.size());
}

void AQLMPDLGenerator::SendRow(AQVString const& key, ABuffer const& command, ABuffer const& data)
{
    // A row is sent as count, command and data. The first row of a band puts the begin command in
    // front, which then takes the start kind and makes the count a continuation. A later row of 57
    // bytes starts directly with "57".
    std::int32_t countKind = kCommandStart;
    if (bandBeginPending_) {
        commandProvider_->SendBuffer(planeSizeBeginKey_, planeSizeBeginCommand_, kCommandStart);
        countKind = kCommandContinue;
        bandBeginPending_ = false;
    }
    SendCount(key, data.size(), countKind);
    commandProvider_->SendBuffer(key, command, kCommandContinue);
    commandProvider_->SendBuffer(rowDataKey_, data, kCommandEnd);
}

void AQLMPDLGenerator::SendCount(AQVString const& key, std::uint64_t count, std::int32_t kind)
{
    // The largest 64-bit count has 20 digits, so 24 characters are enough. No terminator is
    // written; the length comes from the end pointer.
    char text[24];
    auto const written = std::to_chars(text, text + sizeof text, count);
    commandProvider_->SendBytes(key, text, static_cast<std::uint64_t>(written.ptr - text), kind);
}

void AQLMPDLGenerator::FitSeed(ABuffer& seed, std::uint64_t length, unsigned char blank)
{
    unsigned long const old = seed.size();
    if (old == length)
        return;
    // Bytes already held are kept and only new ones are blanked: growing from 100 to 120 keeps
    // bytes 0 to 99 and blanks 100 to 119. Shrinking just cuts the end off.
    seed.resize(static_cast<unsigned long>(length), true);
    if (length > old)
        std::memset(seed.data() + old, blank, length - old);
}
