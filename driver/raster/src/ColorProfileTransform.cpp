#include <raster/ColorProfileTransform.h>

#include <trvutils/AQVException.h>

#include <lcms2.h>

#include <cerrno>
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
void Quiet(cmsContext, cmsUInt32Number, char const*) { }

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
    // One call for the whole batch of rows. lcms2 counts in 32 bits; a
    // page's rows and bands stay far below that.
    constexpr std::uint64_t kMax = 0xFFFFFFFFU;
    if (pixels == 0 || rows == 0)
        return;
    if (pixels > kMax || rows > kMax || stride > kMax)
        throw trvutils::AQVBadParameterException("rows too large for the colour profile's conversion");
    cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(transform_), first, first, static_cast<cmsUInt32Number>(pixels),
                             static_cast<cmsUInt32Number>(rows), static_cast<cmsUInt32Number>(stride),
                             static_cast<cmsUInt32Number>(stride), 0, 0);
}
