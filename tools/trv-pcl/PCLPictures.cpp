#include "PCLPictures.h"

#include "PCLStream.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct PlaneShape {
    std::size_t rowBytes = 0;
    bool colour = false;
};

using PlaneKey = std::pair<std::size_t, std::size_t>;  // page, plane

// First pass: the widest row and the kind of every page's planes, and the
// height of every page.
class Measure : public IPCLStreamVisitor {
public:
    void PlaneRow(std::size_t page, std::size_t, std::size_t plane, int method,
                  std::vector<std::uint8_t> const& bytes) override
    {
        PlaneShape& shape = shapes[{page, plane}];
        shape.rowBytes = std::max(shape.rowBytes, bytes.size());
        shape.colour = method == 10;
    }
    void Command(std::size_t, std::string const& text, std::size_t) override
    {
        // "ESC*r<N>S": the raster width in pixels, the width of a blank page.
        if (text.size() > 6 && text.compare(0, 5, "ESC*r") == 0 && text.back() == 'S') {
            std::string const digits = text.substr(5, text.size() - 6);
            if (digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string::npos)
                width = std::stoul(digits);
        }
    }
    void PageEnd(std::size_t page, std::size_t rows) override
    {
        heights[page] = rows;
        widths[page] = width;
    }

    std::map<PlaneKey, PlaneShape> shapes;
    std::map<std::size_t, std::size_t> heights;
    std::map<std::size_t, std::size_t> widths;  // pixels, 0 when the stream gave none
    std::size_t width = 0;
};

// The first pass given to two visitors: the measure and a listing.
class Both : public IPCLStreamVisitor {
public:
    Both(IPCLStreamVisitor& first, IPCLStreamVisitor& second) : first_(first), second_(second) {}
    void Command(std::size_t offset, std::string const& text, std::size_t dataBytes) override
    {
        first_.Command(offset, text, dataBytes);
        second_.Command(offset, text, dataBytes);
    }
    void PlaneRow(std::size_t page, std::size_t row, std::size_t plane, int method,
                  std::vector<std::uint8_t> const& bytes) override
    {
        first_.PlaneRow(page, row, plane, method, bytes);
        second_.PlaneRow(page, row, plane, method, bytes);
    }
    void RowEnd(std::size_t page, std::size_t row) override
    {
        first_.RowEnd(page, row);
        second_.RowEnd(page, row);
    }
    void PageEnd(std::size_t page, std::size_t rows) override
    {
        first_.PageEnd(page, rows);
        second_.PageEnd(page, rows);
    }

private:
    IPCLStreamVisitor& first_;
    IPCLStreamVisitor& second_;
};

// One PNG being written. libpng reports errors by a long jump back into the
// function that called it; those functions hold no objects with destructors.
class Picture {
public:
    Picture(std::string const& path, PlaneShape const& shape, std::size_t height) : shape_(shape), height_(height)
    {
        width_ = shape.colour ? shape.rowBytes / 3 : shape.rowBytes * 8;
        rowBytes_ = shape.colour ? width_ * 3 : shape.rowBytes;
        if (width_ == 0) {  // rows without bytes: one white column
            width_ = 1;
            rowBytes_ = shape.colour ? 3 : 1;
        }
        blank_.assign(rowBytes_, shape.colour ? 0xFF : 0x00);
        row_ = blank_;
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr)
            return;
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png_ != nullptr)
            info_ = png_create_info_struct(png_);
        ok_ = png_ != nullptr && info_ != nullptr && Begin();
    }
    ~Picture()
    {
        if (png_ != nullptr)
            png_destroy_write_struct(&png_, &info_);
        if (file_ != nullptr)
            std::fclose(file_);
    }
    Picture(Picture const&) = delete;
    Picture& operator=(Picture const&) = delete;

    bool Ok() const { return ok_; }

    // Blank rows up to `row`, then the row's bytes over white.
    bool Row(std::size_t row, std::vector<std::uint8_t> const& bytes)
    {
        if (!ok_ || row < written_ || row >= height_)
            return ok_;
        while (written_ < row && ok_)
            ok_ = Write(blank_.data());
        std::size_t const n = std::min(bytes.size(), rowBytes_);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), row_.begin());
        std::fill(row_.begin() + static_cast<std::ptrdiff_t>(n), row_.end(), blank_.front());
        return ok_ = ok_ && Write(row_.data());
    }

    // Blank rows to the page's end, then the end of the file.
    bool Finish()
    {
        while (written_ < height_ && ok_)
            ok_ = Write(blank_.data());
        if (ok_)
            ok_ = End();
        if (file_ != nullptr) {
            ok_ = std::fclose(file_) == 0 && ok_;
            file_ = nullptr;
        }
        return ok_;
    }

private:
    bool Begin()
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_init_io(png_, file_);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_),
                     shape_.colour ? 8 : 1, shape_.colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        if (!shape_.colour)
            png_set_invert_mono(png_);  // ink bits are set; in PNG a set bit is white
        return true;
    }
    bool Write(std::uint8_t* row)
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_write_row(png_, row);
        ++written_;
        return true;
    }
    bool End()
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_write_end(png_, info_);
        return true;
    }

    PlaneShape shape_;
    std::size_t height_;
    std::size_t width_ = 0;
    std::size_t rowBytes_ = 0;
    std::size_t written_ = 0;
    std::vector<std::uint8_t> blank_;
    std::vector<std::uint8_t> row_;
    std::FILE* file_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool ok_ = false;
};

// Second pass: writes each page's pictures as its rows come.
class Writer : public IPCLStreamVisitor {
public:
    Writer(std::string prefix, Measure const& measure) : prefix_(std::move(prefix)), measure_(measure) {}

    void PlaneRow(std::size_t page, std::size_t row, std::size_t plane, int,
                  std::vector<std::uint8_t> const& bytes) override
    {
        if (!error.empty())
            return;
        auto found = open_.find(plane);
        if (found == open_.end()) {
            std::string const path =
                prefix_ + "-page" + std::to_string(page) + "-plane" + std::to_string(plane) + ".png";
            auto picture = std::make_unique<Picture>(path, measure_.shapes.at({page, plane}),
                                                     std::max<std::size_t>(measure_.heights.at(page), 1));
            if (!picture->Ok()) {
                error = "cannot write " + path;
                return;
            }
            found = open_.emplace(plane, std::move(picture)).first;
            paths_[plane] = path;
        }
        if (!found->second->Row(row, bytes))
            error = "cannot write " + paths_[plane];
    }

    void PageEnd(std::size_t page, std::size_t) override
    {
        if (open_.empty() && error.empty())
            Blank(page);
        for (auto& [plane, picture] : open_)
            if (!picture->Finish() && error.empty())
                error = "cannot write " + paths_[plane];
        open_.clear();
    }

    std::string error;

private:
    // A page without a row of ink is one white plane of the page's size.
    void Blank(std::size_t page)
    {
        PlaneShape shape;
        shape.rowBytes = (measure_.widths.at(page) + 7) / 8;
        std::string const path = prefix_ + "-page" + std::to_string(page) + "-plane0.png";
        auto picture = std::make_unique<Picture>(path, shape, std::max<std::size_t>(measure_.heights.at(page), 1));
        if (!picture->Ok()) {
            error = "cannot write " + path;
            return;
        }
        paths_[0] = path;
        open_.emplace(0, std::move(picture));
    }

    std::string prefix_;
    Measure const& measure_;
    std::map<std::size_t, std::unique_ptr<Picture>> open_;
    std::map<std::size_t, std::string> paths_;
};

}  // namespace

bool WritePCLPictures(std::uint8_t const* data, std::size_t length, std::string const& prefix, std::string& error,
                      IPCLStreamVisitor* listing)
{
    // A stream that is cut or malformed is drawn up to the fault, which is
    // then the error.
    Measure measure;
    std::string fault;
    bool whole;
    if (listing != nullptr) {
        Both both(measure, *listing);
        whole = ReadPCLStream(data, length, both, fault);
    } else {
        whole = ReadPCLStream(data, length, measure, fault);
    }
    // With a listing, a malformed stream's fault is the reason before any
    // other, as the listing met it first.
    bool const faultFirst = listing != nullptr && !whole;
    if (faultFirst)
        error = fault;
    // Skipped rows cost nothing in the stream but a row each in a picture.
    std::uint64_t bytes = 0;
    for (auto const& [key, shape] : measure.shapes)
        bytes += std::uint64_t{std::max<std::size_t>(shape.rowBytes, 1)} *
            std::max<std::size_t>(measure.heights.at(key.first), 1);
    if (bytes > PCLWorkLimit(length)) {
        if (!faultFirst)
            error = "pictures of " + std::to_string(bytes) + " bytes for a stream of " + std::to_string(length) +
                " bytes: more than " + std::to_string(PCLWorkLimit(length));
        return false;
    }
    Writer writer(prefix, measure);
    std::string ignored;
    ReadPCLStream(data, length, writer, ignored);
    if (faultFirst)
        return false;
    if (!writer.error.empty()) {
        error = writer.error;
        return false;
    }
    if (!whole) {
        error = fault;
        return false;
    }
    return true;
}
