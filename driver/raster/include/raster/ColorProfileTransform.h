// The conversion of a page's 8-bit RGB rows into the colours of a printer's
// RGB profile: from sRGB, perceptual intent. The rasterizer names the job's
// profile but leaves an RGB raster as the document has it; the page's rows
// go through the profile here instead.
#ifndef RASTER_COLORPROFILETRANSFORM_H
#define RASTER_COLORPROFILETRANSFORM_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MatrixShaper8;

class ColorProfileTransform {
public:
    // The conversion into the profile file at `path`, made once per file and
    // shared. Raises AQVBadParameterException naming the file when it cannot
    // be read, is larger than a profile can be, or is no RGB profile.
    static std::shared_ptr<ColorProfileTransform const> ForProfile(std::string const& path);

    ~ColorProfileTransform();
    ColorProfileTransform(ColorProfileTransform const&) = delete;
    ColorProfileTransform& operator=(ColorProfileTransform const&) = delete;

    // Converts, in place, `rows` rows of `pixels` pixels of 3 bytes each at
    // `first`, one row starting `stride` bytes after the other.
    void Apply(std::uint8_t* first, std::uint64_t pixels, std::uint64_t rows, std::uint64_t stride) const;

    // Runs of pixels as [first, end) pairs, from left to right, none
    // touching the next.
    using Spans = std::vector<std::array<std::uint64_t, 2>>;
    // The same, but the pixels of row r in the spans left(r) are left as
    // they are. The spans named stay valid until Apply returns.
    void Apply(std::uint8_t* first, std::uint64_t pixels, std::uint64_t rows, std::uint64_t stride,
               std::function<Spans const&(std::uint64_t row)> const& left) const;

    // Whether the pixels go through lcms2's own tables in a loop of ours
    // (between matrix-shaper profiles) instead of its transform call; the
    // bytes are the same either way.
    bool UsesOwnTables() const;

private:
    ColorProfileTransform(void* transform, void* context, std::unique_ptr<MatrixShaper8 const> tables);

    void* transform_;
    void* context_;  // lcms2's, which the transform is made in
    std::unique_ptr<MatrixShaper8 const> tables_;
};

#endif
