#include <raster/ColorProfileTransform.h>

#include <trvutils/AQVException.h>

#include "MatrixShaper8.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Printer profiles are a few kilobytes to a few megabytes.
constexpr std::size_t kMaxProfileBytes = 16 << 20;

[[noreturn]] void Refuse(std::string const& path, char const* why)
{
    std::string const message = "colour profile \"" + path + "\" " + why;
    throw trvutils::AQVBadParameterException(message.c_str());
}

// The file's bytes, read up to one piece past the bound.
std::vector<std::uint8_t> ReadProfile(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Refuse(path, "cannot be opened");
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[64 << 10];
    for (;;) {
        ssize_t const got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            Refuse(path, "cannot be read");
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), piece, piece + got);
        if (bytes.size() > kMaxProfileBytes) {
            ::close(fd);
            Refuse(path, "is larger than a colour profile can be");
        }
    }
    ::close(fd);
    return bytes;
}

// lcms2 would print its complaints on standard error, which is the job's
// log: the one message that counts is the refusal.
void Quiet(cmsContext, cmsUInt32Number, char const*) {}

}  // namespace

// lcms2's optimisation of a pipeline, the one its transforms run: exported
// for plug-ins, though its 2.14 headers do not declare it.
extern "C" cmsBool CMSEXPORT _cmsOptimizePipeline(cmsContext ContextID, cmsPipeline** PtrLut, cmsUInt32Number Intent,
                                                  cmsUInt32Number* InputFormat, cmsUInt32Number* OutputFormat,
                                                  cmsUInt32Number* dwFlags);

namespace {

// What the transform made in a context of ours will evaluate, seen by a
// transform plug-in of that context (its user data): lcms2 offers each new
// transform's pipeline to such a plug-in before it optimises the pipeline
// itself. The plug-in optimises the pipeline as lcms2 would; when the result
// has the shape MatrixShaper8 knows, it keeps our tables of it and takes the
// transform over, converting with those tables (the same bytes), so that
// the pipeline is optimised once, not again by lcms2 (the curves' joining
// is most of a profile's set-up). Otherwise it declines, and the transform
// is lcms2's own.
struct SeenPipeline {
    std::unique_ptr<MatrixShaper8 const> tables;
};

// The taken transform's call: the lines of 3-byte pixels through the
// tables (its user data, owned by the ColorProfileTransform beside it).
void ConvertWithTables(_cmstransform_struct* transform, void const* input, void* output, cmsUInt32Number pixels,
                       cmsUInt32Number lines, cmsStride const* stride)
{
    auto const* const tables = static_cast<MatrixShaper8 const*>(_cmsGetTransformUserData(transform));
    for (cmsUInt32Number line = 0; line < lines; ++line) {
        auto const* const from = static_cast<std::uint8_t const*>(input) + std::size_t{line} * stride->BytesPerLineIn;
        auto* const to = static_cast<std::uint8_t*>(output) + std::size_t{line} * stride->BytesPerLineOut;
        if (from != to)
            std::memmove(to, from, std::size_t{pixels} * 3);
        tables->Convert(to, pixels);
    }
}

// The tables are the ColorProfileTransform's; lcms2 calls this whenever a
// transform has user data.
void KeepTables(cmsContext, void*) {}

cmsBool SeePipeline(_cmsTransform2Fn* xform, void** userData, _cmsFreeUserDataFn* freeUserData, cmsPipeline** lut,
                    cmsUInt32Number* input, cmsUInt32Number* output, cmsUInt32Number* flags)
{
    // lcms2 may make transforms of other formats for its own use first.
    if (*input != TYPE_RGB_8 || *output != TYPE_RGB_8)
        return FALSE;
    cmsContext const context = cmsGetPipelineContextID(*lut);
    auto* const seen = static_cast<SeenPipeline*>(cmsGetContextUserData(context));
    seen->tables.reset();
    // MatrixShaper8 repeats the arithmetic of lcms2 2.14, which the tests
    // check over every colour: another lcms2 keeps its own transform call
    // until they have checked it.
    if (cmsGetEncodedCMMversion() != 2140)
        return FALSE;
    // A copy: declined, lcms2 optimises the pipeline as it came.
    cmsPipeline* copy = cmsPipelineDup(*lut);
    if (copy == nullptr)
        return FALSE;
    cmsUInt32Number inputFormat = *input;
    cmsUInt32Number outputFormat = *output;
    cmsUInt32Number copyFlags = *flags;
    // The intent is the one ForProfile asks for; the 8-bit matrix-shaper
    // tables mark the output format optimised.
    if (_cmsOptimizePipeline(context, &copy, INTENT_PERCEPTUAL, &inputFormat, &outputFormat, &copyFlags) &&
        inputFormat == TYPE_RGB_8 && T_OPTIMIZED(outputFormat) != 0)
        seen->tables = MatrixShaper8::FromPipeline(copy);
    if (seen->tables == nullptr) {
        cmsPipelineFree(copy);
        return FALSE;
    }
    // The transform keeps the optimised pipeline it runs by.
    cmsPipelineFree(*lut);
    *lut = copy;
    *xform = ConvertWithTables;
    *userData = const_cast<MatrixShaper8*>(seen->tables.get());
    *freeUserData = KeepTables;
    return TRUE;
}

cmsPluginTransform seePipeline{{cmsPluginMagicNumber, 2080, cmsPluginTransformSig, nullptr}, {.xform = SeePipeline}};

}  // namespace

std::shared_ptr<ColorProfileTransform const> ColorProfileTransform::ForProfile(std::string const& path)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<ColorProfileTransform const>> made;
    std::lock_guard<std::mutex> hold(lock);
    auto const found = made.find(path);
    if (found != made.end())
        return found->second;

    std::vector<std::uint8_t> const bytes = ReadProfile(path);
    SeenPipeline seen;
    std::unique_ptr<_cmsContext_struct, void (*)(cmsContext)> context(cmsCreateContext(&seePipeline, &seen),
                                                                      cmsDeleteContext);
    if (context == nullptr)
        throw std::bad_alloc();
    cmsSetLogErrorHandlerTHR(context.get(), Quiet);
    cmsHPROFILE const profile = bytes.empty()
        ? nullptr
        : cmsOpenProfileFromMemTHR(context.get(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (profile == nullptr)
        Refuse(path, "is no colour profile");
    cmsHTRANSFORM transform = nullptr;
    if (cmsGetColorSpace(profile) == cmsSigRgbData) {
        cmsHPROFILE const source = cmsCreate_sRGBProfileTHR(context.get());
        // Without lcms2's cache of the last pixel: it gives each pixel the
        // same value, and on a page's rows, where a pixel is seldom the one
        // before it (runs are found below), looking it up costs more than it
        // saves.
        transform = cmsCreateTransformTHR(context.get(), source, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL,
                                          cmsFLAGS_NOCACHE);
        cmsCloseProfile(source);
    }
    cmsCloseProfile(profile);
    if (transform == nullptr)
        Refuse(path, "is no RGB colour profile");
    std::shared_ptr<ColorProfileTransform const> const shared(
        new ColorProfileTransform(transform, context.release(), std::move(seen.tables)));
    made.emplace(path, shared);
    return shared;
}

ColorProfileTransform::ColorProfileTransform(void* transform, void* context,
                                             std::unique_ptr<MatrixShaper8 const> tables)
    : transform_(transform), context_(context), tables_(std::move(tables))
{
}

ColorProfileTransform::~ColorProfileTransform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
    cmsDeleteContext(static_cast<cmsContext>(context_));
}

bool ColorProfileTransform::UsesOwnTables() const
{
    return tables_ != nullptr;
}

void ColorProfileTransform::Apply(std::uint8_t* first, std::uint64_t pixels, std::uint64_t rows,
                                  std::uint64_t stride) const
{
    static Spans const none;
    Apply(first, pixels, rows, stride, [](std::uint64_t) -> Spans const& { return none; });
}

void ColorProfileTransform::Apply(std::uint8_t* first, std::uint64_t pixels, std::uint64_t rows, std::uint64_t stride,
                                  std::function<Spans const&(std::uint64_t row)> const& left) const
{
    // A label is mostly long runs of one colour (white above all) and rows
    // like the one above: such a row takes the row above's converted
    // pixels, and in other rows a run is converted once and copied; the
    // pixels between runs go to lcms2 in one call. Every pixel gets the
    // value lcms2 gives it, so a run missed only costs time: runs are
    // looked for at every kRun-th pixel, which finds each of at least
    // 2 * kRun - 1 pixels, and a photograph's rows, which have none, cost
    // one comparison per kRun pixels.
    constexpr std::uint64_t kRun = 16;
    auto* const transform = static_cast<cmsHTRANSFORM>(transform_);
    MatrixShaper8 const* const tables = tables_.get();
    auto const convert = [transform, tables](std::uint8_t* at, std::uint64_t count) {
        if (tables != nullptr) {
            tables->Convert(at, count);
            return;
        }
        // A row of a page is far shorter than lcms2's 32-bit count.
        while (count != 0) {
            auto const n = static_cast<cmsUInt32Number>(std::min<std::uint64_t>(count, 1U << 30));
            cmsDoTransform(transform, at, at, n);
            at += std::uint64_t{n} * 3;
            count -= n;
        }
    };
    // Pixels [from, to) of a row, its runs found.
    auto const convertRuns = [&convert](std::uint8_t* line, std::uint64_t from, std::uint64_t to) {
        auto const same = [line](std::uint64_t a, std::uint64_t b) {
            return line[a * 3] == line[b * 3] && line[a * 3 + 1] == line[b * 3 + 1] &&
                line[a * 3 + 2] == line[b * 3 + 2];
        };
        std::uint64_t mixed = from;  // first pixel not yet converted
        for (std::uint64_t x = from; x + kRun <= to; x += kRun) {
            if (x < mixed || !same(x, x + kRun - 1))
                continue;
            std::uint64_t start = x;
            while (start > mixed && same(start - 1, x))
                --start;
            std::uint64_t end = x + 1;
            while (end < to && same(end, x))
                ++end;
            if (end - start < kRun)
                continue;
            convert(line + mixed * 3, start - mixed);
            convert(line + start * 3, 1);
            // The converted pixel doubled until the run is full.
            for (std::uint64_t done = 1; done < end - start;) {
                std::uint64_t const more = std::min(done, end - start - done);
                std::memcpy(line + (start + done) * 3, line + start * 3, more * 3);
                done += more;
            }
            mixed = end;
        }
        convert(line + mixed * 3, to - mixed);
    };
    // Calls kept(from, to) for each run of [0, pixels) between the spans.
    auto const forKept = [pixels](Spans const& spans, auto kept) {
        std::uint64_t at = 0;
        for (std::array<std::uint64_t, 2> const& span : spans) {
            if (span[0] > at)
                kept(at, std::min(span[0], pixels));
            at = std::max(at, span[1]);
        }
        if (at < pixels)
            kept(at, pixels);
    };
    std::uint64_t const bytes = pixels * 3;
    // Whether this row, before it is converted, is the row above as that
    // was: asked of each row before the row above is converted, so that
    // nothing is kept of it. The first row is not.
    bool likeAbove = false;
    Spans const* above = nullptr;
    for (std::uint64_t row = 0; row < rows; ++row) {
        std::uint8_t* const line = first + row * stride;
        Spans const& spans = left(row);
        bool const like = likeAbove;
        likeAbove = row + 1 < rows && std::memcmp(line + stride, line, bytes) == 0;
        if (!like) {
            forKept(spans, [&](std::uint64_t from, std::uint64_t to) { convertRuns(line, from, to); });
        } else {
            // The pixels the row above converted are copied, those it left
            // are converted.
            std::uint8_t const* const lineAbove = line - stride;
            forKept(spans, [&](std::uint64_t from, std::uint64_t to) {
                std::uint64_t at = from;
                for (std::array<std::uint64_t, 2> const& span : *above) {
                    if (span[1] <= at)
                        continue;
                    if (span[0] >= to)
                        break;
                    if (span[0] > at)
                        std::memcpy(line + at * 3, lineAbove + at * 3, (span[0] - at) * 3);
                    std::uint64_t const end = std::min(to, span[1]);
                    convertRuns(line, std::max(at, span[0]), end);
                    at = end;
                }
                if (at < to)
                    std::memcpy(line + at * 3, lineAbove + at * 3, (to - at) * 3);
            });
        }
        above = &spans;
    }
}
