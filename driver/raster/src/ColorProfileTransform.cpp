#include <raster/ColorProfileTransform.h>

#include <trvutils/AQVException.h>

#include <lcms2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>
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

std::shared_ptr<ColorProfileTransform const> ColorProfileTransform::ForProfile(std::string const& path)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<ColorProfileTransform const>> made;
    std::lock_guard<std::mutex> hold(lock);
    auto const found = made.find(path);
    if (found != made.end())
        return found->second;

    std::vector<std::uint8_t> const bytes = ReadProfile(path);
    cmsSetLogErrorHandler(Quiet);
    cmsHPROFILE const profile =
        bytes.empty() ? nullptr : cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (profile == nullptr)
        Refuse(path, "is no colour profile");
    cmsHTRANSFORM transform = nullptr;
    if (cmsGetColorSpace(profile) == cmsSigRgbData) {
        cmsHPROFILE const source = cmsCreate_sRGBProfile();
        transform = cmsCreateTransform(source, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        cmsCloseProfile(source);
    }
    cmsCloseProfile(profile);
    if (transform == nullptr)
        Refuse(path, "is no RGB colour profile");
    std::shared_ptr<ColorProfileTransform const> const shared(new ColorProfileTransform(transform));
    made.emplace(path, shared);
    return shared;
}

ColorProfileTransform::~ColorProfileTransform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void ColorProfileTransform::Apply(std::uint8_t* first, std::uint64_t pixels, std::uint64_t rows,
                                  std::uint64_t stride) const
{
    // A label is mostly long runs of one colour (white above all): a run is
    // converted once and copied; the pixels between runs go to lcms2 in one
    // call. Every pixel gets the value lcms2 gives it.
    constexpr std::uint64_t kRun = 16;
    auto* const transform = static_cast<cmsHTRANSFORM>(transform_);
    auto const convert = [transform](std::uint8_t* at, std::uint64_t count) {
        // A row of a page is far shorter than lcms2's 32-bit count.
        while (count != 0) {
            auto const n = static_cast<cmsUInt32Number>(std::min<std::uint64_t>(count, 1U << 30));
            cmsDoTransform(transform, at, at, n);
            at += std::uint64_t{n} * 3;
            count -= n;
        }
    };
    for (std::uint64_t row = 0; row < rows; ++row) {
        std::uint8_t* const line = first + row * stride;
        std::uint64_t mixed = 0;  // first pixel not yet converted
        for (std::uint64_t x = 0; x < pixels;) {
            std::uint8_t const* const p = line + x * 3;
            std::uint64_t end = x + 1;
            while (end < pixels && std::memcmp(line + end * 3, p, 3) == 0)
                ++end;
            if (end - x >= kRun) {
                convert(line + mixed * 3, x - mixed);
                convert(line + x * 3, 1);
                for (std::uint64_t y = x + 1; y < end; ++y)
                    std::memcpy(line + y * 3, line + x * 3, 3);
                mixed = end;
            }
            x = end;
        }
        convert(line + mixed * 3, pixels - mixed);
    }
}
