// Reads the CUPS raster stream of a raster job page by page: checks each page
// header, derives the page's clipping rectangle and padding in device pixels
// and hands out the page's rows in bands.
#ifndef FRONTEND_ARASTERPAGE_H
#define FRONTEND_ARASTERPAGE_H

#include <raster/ADiscMask.h>
#include <raster/ARasterBand.h>
#include <raster/BandBytes.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <raster/PendingWhiteChannel.h>
#include <raster/TaskThread.h>
#include <raster/UninitializedBytes.h>

#include <cups/raster.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ColorProfileTransform;
class RasterStreamGuard;
class RowWorkers;

// A rectangle as top, left, bottom, right.
struct ARasterRect {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

// What the page needs of the job, its settings and the printer information.
// Rectangles and margin limits are in points, margins and overspray in
// 1/2400 inch; the first resolution is the horizontal one.
struct ARasterPageSetup {
    std::int64_t jobId = 0;
    std::array<double, 2> resolution{0, 0};
    std::array<double, 2> rgbScale{1, 1};
    std::array<double, 2> kScale{1, 1};
    std::uint32_t deviceFormatCode = kDataFormatUnknown;
    // The renderer's format for the job as printer information made it (a
    // family may have changed the code's format, such as removing the
    // filler component); borrowed for Init, which retains it in place of the
    // format of deviceFormatCode. Null: the code's format.
    IRasterFormat* deviceFormat = nullptr;
    bool canSkipWhiteSpace = false;
    bool usesLinearCorrection = true;
    std::int32_t bandHeight = 0;
    std::int32_t bandHeightMultiple = 0;
    std::int32_t unpaddingMultiplier = 0;
    std::int64_t slope = 0;
    std::int64_t intercept = 0;
    // Top-Left-Extra-Skip, Top-Margin, Left-Margin.
    std::array<double, 3> margins{0, 0, 0};
    ARasterRect pageRect;
    ARasterRect paperRect;
    ARasterRect marginLimits;
    ARasterRect overspray;
    // Asked while rows are skipped: true ends the page's reading with
    // AQVInternalException. Empty: never.
    std::function<bool()> stopRequested;
    // Only the clip rectangle's columns of a row are used (the page's bands
    // go through a window of that rectangle): compressed rows are decoded
    // into those columns only, the rest of a band's row is left unwritten.
    bool clipColumnsOnly = false;
    // Given each page's report (its number, header, clip rectangle and
    // padding, one item a line). Empty: no report.
    std::function<void(const std::string&)> pageReport;
    // Raw page dumps: opens the dump file of the given name for writing
    // (-1: none); each page's rows, all their columns, go to it. Empty: no
    // dumps.
    std::function<int(const std::string&)> openRawDump;
    // The rasterizer was asked for RGB in place of the device format's RGBW
    // (8 bits a component): the rows of a page of 8-bit RGB are handed out
    // as RGBW, the W channel made here (raster/WhiteChannel.h). Pages of any
    // other layout, and the header, the page report and raw dumps, stay as
    // the stream has them.
    bool addsWhiteChannel = false;
    // Whether that W channel takes the colours' black (false: W is white
    // throughout and the colours stay whole, for a printer without black
    // ink). With a device format of RGB24_K1 and both planes scaled alike,
    // whose planes come out the same either way, the black is left in the
    // colours (the bands' W channel deferred, raster/WhiteChannel.h).
    bool whiteChannelHasBlack = true;
    // The rows that get a W channel are handed out as their RGB with the W
    // channel pending (raster/PendingWhiteChannel.h), for a reader that
    // widens them a strip at a time; false: as RGBW.
    bool leavesWhitePending = false;
    // The job's colour profile: the rows of a page of 8-bit RGB are
    // converted from sRGB into it (raster/ColorProfileTransform.h), before
    // the W channel is added. Empty: the rows keep the stream's colours.
    std::string colorProfile;
    // Threads that share the colour conversion and the W channel of a
    // band's rows, the reading thread's included (raster/RowWorkers.h); 0:
    // as many as the processors allow, at most RowWorkers::kMaxThreads. The
    // rows are the same for any number.
    unsigned rowThreads = 0;
    // The page's next band is read, converted and looked at for white rows
    // on a thread of its own while the band handed out is worked, for a
    // reader that asks every band of the same number of rows (a band of
    // rows left as read: neither widened here nor dumped). It takes one
    // more band of rows in memory.
    bool readsAhead = false;
};

class ARasterPage : public IRasterDataSourceSetup, public IRasterBandProvider {
public:
    // Limits a header must keep to: nothing larger comes from a real page.
    static constexpr std::uint32_t kMaxWidth = 1U << 18;
    static constexpr std::uint32_t kMaxHeight = 1U << 20;
    static constexpr std::uint32_t kMaxBytesPerLine = 1U << 24;
    // A band never holds more bytes than this; it gets fewer rows instead.
    static constexpr std::uint64_t kMaxBandBytes = 64ULL << 20;
    // A band is read ahead (readsAhead) only when it holds at most this many
    // bytes: a page's bands are (2.2 MB at 1200 dpi); the larger bands a
    // header may declare are read when they are asked for, the memory they
    // take not doubled.
    static constexpr std::uint64_t kMaxReadAheadBytes = 4ULL << 20;

    ARasterPage();
    ~ARasterPage() override;
    ARasterPage(const ARasterPage&) = delete;
    ARasterPage& operator=(const ARasterPage&) = delete;

    // Takes the job's values and the descriptor of its raster stream; the
    // page number becomes 0 and a stream opened before is closed.
    void Init(const ARasterPageSetup& setup, int inputDescriptor);
    // Opens the stream when none is open (reads its sync word); true when
    // one is open afterwards.
    bool OpenRaster();

    // Reads the next page header, after the rows of the current page that
    // were not read: false at the end of the stream or when the header does
    // not read. A header that cannot describe a page, or a previous page cut
    // short, raises AQVBadParameterException naming the field.
    bool ReadNextPage() override;
    // Closes the page's raw dump file, when one is open.
    void CloseDump() override;

    std::int32_t GetPageNumber() const override { return pageNumber_; }
    IRasterFormat* GetDeviceRasterFormat() const override { return deviceFormat_; }
    IRasterFormat* GetPageRasterFormat() const override { return pageFormat_; }
    // The page's pixel-layout code (kDataFormatUnknown when none fits).
    std::uint32_t GetPageLayoutCode() const { return layoutCode_; }
    bool CanSkipWhiteSpace() const override { return setup_.canSkipWhiteSpace; }
    bool UsesLinearCorrection() const override { return setup_.usesLinearCorrection; }
    std::int32_t GetLinearCorrection() const override;
    std::array<double, 2> GetRGBScale() const override { return setup_.rgbScale; }
    std::array<double, 2> GetKScale() const override { return setup_.kScale; }
    std::array<double, 2> ScaleByResolution(std::array<double, 2> scale) const override;
    // Top, left, bottom, right in pixels of the scale pair (x, y).
    std::array<std::int32_t, 4> GetClipRect(std::array<double, 2> scale) const override;
    std::array<std::int32_t, 4> GetPadding(std::array<double, 2> scale) const override;
    std::int32_t GetBandHeight() const override { return setup_.bandHeight; }
    std::int32_t GetBandHeightMultiple() const override { return setup_.bandHeightMultiple; }
    std::int32_t GetUnpaddingMultiplier() const override { return setup_.unpaddingMultiplier; }

    // The page's next rows, at most maxRows of them. The band of an 8-bit
    // RGB page has white information: 0xFF for a row whose used columns are
    // white. With leavesWhitePending, the rows that get a W channel come as
    // RGB with the band's pending W channel, valid until the next request.
    void GetBand(ARasterBand& band, std::uint64_t maxRows) override;
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override { GetBand(band, maxRows); }
    // The pixels of the current page's rows that `mask` will paint wholly
    // white (ADiscMask::PaintedSpans) whatever they hold: their colours are
    // not converted for the bands asked after this call, but for every
    // sampleStep-th pixel from the first used column of every
    // sampleStep-th page row (0: none), which the caller looks at before it
    // paints. A row's white information is as though every pixel were
    // converted. None again from the next page on, or with nullptr.
    void SetPaintedWhite(const ADiscMask* mask, std::uint64_t sampleStep);
    // Drops the page's next rows without decoding them, in whole bands of
    // GetBand(maxRows) (all the page's rows when `rows` reaches its end);
    // answers the rows dropped.
    std::uint64_t SkipBands(std::uint64_t rows, std::uint64_t maxRows);

    const cups_page_header2_t& GetHeader() const { return header_; }
    std::uint32_t GetWidth() const { return header_.cupsWidth; }
    std::uint32_t GetHeight() const { return header_.cupsHeight; }
    std::uint32_t GetBitsPerColor() const { return header_.cupsBitsPerColor; }
    std::uint32_t GetBitsPerPixel() const { return header_.cupsBitsPerPixel; }
    std::uint32_t GetBytesPerLine() const { return header_.cupsBytesPerLine; }
    // Disc diameters of the header, tenths of a millimetre.
    float GetOuterDiameter() const { return static_cast<float>(header_.cupsInteger[1]); }
    float GetInnerDiameter() const { return static_cast<float>(header_.cupsInteger[2]); }
    bool UsesDefaultDiameters() const;
    std::uint64_t GetRemainingLines() const { return remainingLines_; }
    // The clip rectangle and padding in device pixels, unrounded.
    const ARasterRect& GetClip() const { return clip_; }
    const ARasterRect& GetPaddingSizes() const { return padding_; }
    // The first and the end column of a band's rows that hold the page's
    // pixels: the clip rectangle's with clipColumnsOnly, else all of them.
    std::array<std::uint64_t, 2> GetUsedColumns() const;

private:
    void ComputeGeometry();
    // What SetPaintedWhite was told.
    struct PaintedWhite {
        ADiscMask mask;
        std::uint64_t sampleStep;
    };
    // Reads `rows` rows of `stride` bytes into `read`, converts their
    // colours (but for what `painted` paints white of them, page row
    // `pageRow` the first) and marks the white ones in `whiteRows`
    // (marksWhite) on the row workers; answers the bytes read, as ReadRows.
    std::uint64_t ReadBand(std::uint8_t* read, std::uint8_t* whiteRows, std::uint64_t rows, std::uint64_t stride,
                           bool marksWhite, std::uint64_t pageRow, const std::optional<PaintedWhite>& painted,
                           std::uint64_t* decoded = nullptr);
    // Makes the band read ahead, when one was posted and no rows read ahead
    // are left, the rows held in `buffer_`; true when rows are held or the
    // stream ended within the rows read ahead.
    bool TakeReadAhead();
    // Drops the rows read ahead (counted as skipped rows are): before the
    // stream is read for anything but the page's rows.
    void DropReadAhead();
    // The open stream; raises AQVNotReadyException when none is.
    RasterStreamGuard& GetStream() const;

    ARasterPageSetup setup_;
    void CloseRaster();
    // Reads rows to `out`, `stride` bytes apart; answers the bytes read (0
    // when the stream ends first) and gives the rows decoded to `decoded`.
    std::uint64_t ReadRows(std::uint8_t* out, std::uint64_t rows, std::uint64_t stride,
                           std::uint64_t* decoded = nullptr);
    // Drops rows; a stream that ends first cuts the page.
    void Skip(std::uint64_t rows);
    // The bytes of a row of the bands handed out.
    std::uint64_t BandRowBytes() const;
    // The byte a compressed row's fill code paints: white of the colour space.
    std::uint8_t ClearByte() const;
    bool SwapsSamples() const;
    void ReportPage() const;
    void OpenDump();
    void Dump(const std::uint8_t* data, std::uint64_t bytes);

    int input_ = -1;
    std::unique_ptr<RasterStreamGuard> guard_;
    cups_page_header2_t header_{};
    std::int32_t pageNumber_ = 0;
    IRasterFormat* deviceFormat_ = nullptr;
    IRasterFormat* pageFormat_ = nullptr;
    std::uint32_t layoutCode_ = kDataFormatUnknown;
    ARasterRect clip_;
    ARasterRect padding_;
    std::uint64_t remainingLines_ = 0;
    bool cut_ = false;
    int dump_ = -1;
    // The rows read: every row handed out is decoded (its used columns) or
    // given its W channel before it is read.
    BandBytes buffer_ = BandBytes(128);
    // The current page's rows get their W channel (addsWhiteChannel), into
    // this buffer; they are read into it too, unless they are dumped.
    bool addsWhite_ = false;
    // The job's planes allow the W channel deferred (whiteChannelHasBlack).
    bool defersWhite_ = false;
    BandBytes whiteBuffer_;
    // The W channel of the current band's rows when it is left pending
    // (leavesWhitePending): the rows stay in `buffer_`.
    PendingWhiteChannel pendingWhite_;
    // The job's colour profile's conversion (colorProfile), made at Init;
    // the current page's rows go through it when they are 8-bit RGB.
    std::shared_ptr<ColorProfileTransform const> profile_;
    bool convertsColors_ = false;
    // What the caller paints white of the current page (SetPaintedWhite).
    std::optional<PaintedWhite> paintedWhite_;
    // A band's white information: 0xFF for a row of an 8-bit RGB page whose
    // used columns are white (the band's own columns, for every later step).
    UninitializedBytes whiteRows_;
    // Made at Init, kept for the job's pages.
    std::unique_ptr<RowWorkers> workers_;
    // The next band read ahead (readsAhead) into aheadBuffer_, with its
    // white information in aheadWhiteRows_: aheadRows_ rows asked,
    // aheadBytes_ bytes read of aheadDecoded_ rows decoded (set by the
    // reading thread, read after Wait).
    BandBytes aheadBuffer_;
    UninitializedBytes aheadWhiteRows_;
    std::uint64_t aheadRows_ = 0;
    std::uint64_t aheadBytes_ = 0;
    std::uint64_t aheadDecoded_ = 0;
    // Rows read ahead not yet handed out: heldRows_ rows of `buffer_` from
    // heldFirst_ on; heldCut_: the stream ended after them, within the rows
    // read ahead. Counted in remainingLines_.
    std::uint64_t heldFirst_ = 0;
    std::uint64_t heldRows_ = 0;
    bool heldCut_ = false;
    // Declared last: destroyed first, so that a read under way ends before
    // what it uses goes.
    TaskThread reader_;
};

#endif
