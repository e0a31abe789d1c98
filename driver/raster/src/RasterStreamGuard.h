// Reads a CUPS raster stream from its descriptor: the sync word, each page
// header (as libcups's reader gives it, checked before anything is sized
// from it) and the rows of each page. A header that fails the check ends
// the stream, and its fault is kept for the page to raise.
#ifndef FRONTEND_RASTERSTREAMGUARD_H
#define FRONTEND_RASTERSTREAMGUARD_H

#include <raster/UninitializedBytes.h>

#include <cups/raster.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RasterStreamGuard {
public:
    explicit RasterStreamGuard(int descriptor) : descriptor_(descriptor) {}

    // Reads the sync word: false when the stream is shorter or is not a
    // raster stream libcups reads (CUPS raster version 1, 2 or 3 in either
    // byte order, or the other vendor layout, whose file header must follow).
    bool Open();
    // Reads the next page header, where the rows of the page before ended,
    // into `header`, as libcups's reader gives it: the fields in this
    // machine's byte order, a version 1 header's later fields 0, and a
    // cupsNumColors of 0 taken from the colour space. False at the end of
    // the stream, and when the header fails the check (GetFault says why)
    // or is one libcups refuses (no colours, or rows of no whole pixels).
    bool ReadHeader(cups_page_header2_t& header);

    // Why the stream was ended before a page header; empty when it was not.
    const std::string& GetFault() const { return fault_; }
    // The stream's pages are run-length encoded.
    bool IsCompressed() const { return compressed_; }

    // Reads the next rows of the current page into `out` (rows of the
    // page's bytes per line, `stride` bytes apart; 0: one after the other)
    // as libcups's reader gives them:
    // compressed rows decoded, where a code of 128 fills the rest of a row
    // with `clearByte`; the bytes of 16-bit samples swapped when `swap` (a
    // stream in the other byte order). Answers the rows read: fewer when
    // the stream ends first. libcups reads only the headers.
    std::uint64_t DecodeRows(std::uint8_t* out, std::uint64_t rows, std::uint8_t clearByte, bool swap,
                             std::uint64_t stride = 0);
    // Drops the next rows of the current page without decoding them (only
    // a row whose repeats go on past them is decoded); asks
    // `stop` now and then and ends early when it answers true. Answers the
    // rows dropped: fewer also when the stream ends first.
    std::uint64_t SkipRows(std::uint64_t rows, std::uint8_t clearByte, bool swap, const std::function<bool()>& stop);
    // The stream was written in the other byte order than this machine's.
    bool IsSwapped() const;
    // Of the current page's compressed rows, only bytes [first, end) are
    // written by DecodeRows (widened to whole 16-bit samples); the rest of
    // each row is left as it was. Every byte is kept again at the next page.
    void KeepBytes(std::uint64_t first, std::uint64_t end);
    // Sets to 0 the bytes of `rows` rows at `out`, `stride` bytes apart (0:
    // one after the other), that DecodeRows leaves as they were (outside the
    // kept bytes of compressed rows).
    void ClearUnkeptBytes(std::uint8_t* out, std::uint64_t rows, std::uint64_t stride = 0) const;

private:
    enum class State { kSync, kHeader, kRows, kFailed };

    // Reads more of the stream behind the staged bytes; false at its end.
    bool Stage();
    // Makes sure `bytes` unread bytes are staged; false when the stream
    // ends first.
    bool StageUnread(std::size_t bytes);
    // Takes the header at the staged bytes: false when it is refused.
    bool TakeHeader(cups_page_header2_t& header);
    // Makes sure a byte of the page is staged and unfollowed; false at the
    // end of the stream.
    bool NextByte();
    // Takes staged bytes as read.
    void Consume(std::size_t count);
    // Reads the codes of one row behind its repeat byte into the kept bytes
    // of `row` (or only follows them when `row` is null); false when the
    // stream ends first.
    bool DecodeRow(std::uint8_t* row, std::uint8_t clearByte);

    int descriptor_;
    State state_ = State::kSync;
    std::string fault_;
    // Bytes read ahead: [checked_, staged_.size()) are not yet taken. Only
    // bytes read from the stream are kept: the room a read is given is not
    // zero-filled.
    UninitializedBytes staged_;
    std::size_t checked_ = 0;

    // The stream's framing.
    bool bigEndian_ = true;
    bool compressed_ = false;
    bool apple_ = false;  // the other vendor layout libcups reads
    std::size_t headerBytes_ = 0;
    std::int32_t page_ = 0;

    // The current page's rows.
    std::uint64_t rowBytes_ = 0;
    std::uint64_t pixelBytes_ = 1;
    std::uint64_t rowsLeft_ = 0;
    std::uint64_t bytesLeft_ = 0;  // uncompressed: bytes of the page not yet read

    // Compressed pages.
    std::vector<std::uint8_t> row_;    // the decoded row of the current repeat
    std::uint64_t rowCopiesLeft_ = 0;  // copies of row_ still to hand out
    std::uint64_t keepFirst_ = 0;      // the bytes of each decoded row that are written
    std::uint64_t keepEnd_ = 0;
};

#endif
