// Rows of bytes, messages and bounds: job options and printer descriptions
// with bytes that are no UTF-8, raster headers that contradict themselves or
// stop short, device answers the parsers cannot read, printer streams that
// stand for huge pictures, offsets past the model's limits, and the queue's
// PPD where there is none to get.
#include "HostileRows.h"

#include <cups/raster.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

// A CUPS raster stream (version 3, uncompressed, in this machine's byte
// order) of the pages, each with its rows of zeros; `cut` bytes are left off
// its end.
std::string RasterStream(const std::vector<cups_page_header2_t>& pages, size_t cut = 0)
{
    const std::uint32_t sync = CUPS_RASTER_SYNC;
    std::string out(reinterpret_cast<const char*>(&sync), sizeof sync);
    for (const cups_page_header2_t& h : pages) {
        out.append(reinterpret_cast<const char*>(&h), sizeof h);
        out.append(size_t{h.cupsBytesPerLine} * h.cupsHeight, '\0');
    }
    out.resize(out.size() - cut);
    return out;
}

// A page of 64 x 64 pixels at 600 dpi in `space`, its colours of 8 bits in
// pixels of `bitsPerPixel`.
cups_page_header2_t Page(cups_cspace_t space, unsigned bitsPerPixel)
{
    cups_page_header2_t h;
    std::memset(&h, 0, sizeof h);
    h.HWResolution[0] = h.HWResolution[1] = 600;
    h.PageSize[0] = h.PageSize[1] = 8;
    h.cupsWidth = h.cupsHeight = 64;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = bitsPerPixel;
    h.cupsBytesPerLine = 64 * bitsPerPixel / 8;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = space;
    h.cupsNumColors = bitsPerPixel / 8;
    return h;
}

// Bytes no enumeration of the header names, as a rasterizer could write them.
template <class Enum>
void SetRaw(Enum& field, std::uint32_t value)
{
    static_assert(sizeof(Enum) == sizeof value);
    std::memcpy(&field, &value, sizeof value);
}

// `copies` gzip members, one after the other, each of `bytes` packed: a
// gzip file that unpacks to all of them.
std::string Gzip(const std::string& bytes, size_t copies)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string member(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(member.data());
    z.avail_out = static_cast<uInt>(member.size());
    deflate(&z, Z_FINISH);
    member.resize(z.total_out);
    deflateEnd(&z);
    return Repeat(member, copies);
}

// A printer stream of 21 KB whose rows stand for gigabytes without a
// limit of their own: a row of 64 KiB in method-2 runs, then 4,000 method-9
// rows of no bytes, each the row before it again.
std::string RepeatedWideRows()
{
    return "\x1b*r1A\x1b*b2M\x1b*b1024W" + Repeat(std::string("\x81\x00", 2), 512) + "\x1b*b9M" +
        Repeat("\x1b*b0W", 4000) + "\x1b*rC";
}

// Everything a filter gets from the scheduler, for a queue that the
// scheduler at `server` is asked for.
std::vector<std::string> FilterEnvironment(const std::string& server)
{
    return {"CHARSET=utf-8",
            "CONTENT_TYPE=application/vnd.cups-raster",
            "CUPS_DATADIR=/usr/share/cups",
            "CUPS_SERVERROOT=/etc/cups",
            "CUPS_SERVER=" + server,
            "DEVICE_URI=file:///dev/null",
            "LANG=en.UTF-8",
            "PPD=/etc/cups/ppd/disc.ppd",
            "PRINTER=disc",
            "SOFTWARE=CUPS/2.4.2",
            "TMPDIR=/tmp",
            "IPP_PORT=1"};
}

std::vector<Row> BytesRows()
{
    auto options = [](const char* name, const char* text, const char* fragment) {
        return Row{name, "trv-options", {text}, "", nullptr, 0, fragment};
    };
    auto raster = [](const char* name, const char* file, std::function<std::string()> make, int status,
                     const char* fragment) {
        return Row{name, "trv-raster", {"{}"}, file, std::move(make), status, fragment};
    };
    auto deviceState = [](const char* name, const char* family, const char* state, const char* fragment) {
        return Row{name, "trv-devicestate", {family, state}, "", nullptr, 1, fragment};
    };
    return {
        options("job option value with a byte that is no UTF-8", "a=\xff", "<key>a</key>\n\t<string>\xC3\xBF</string>"),
        options("document name in Latin-1", "document-name-supplied=caf\xe9.ras", "<string>caf\xC3\xA9.ras</string>"),
        raster(
            "raster page of colour space 999", "space.ras",
            [] {
                cups_page_header2_t h = Page(CUPS_CSPACE_RGB, 24);
                SetRaw(h.cupsColorSpace, 999);
                return RasterStream({h});
            },
            1, "raster page 1: cupsColorSpace 999 is not a colour space"),
        raster(
            "raster page of CMYK in 24 bits per pixel", "cmyk.ras",
            [] { return RasterStream({Page(CUPS_CSPACE_CMYK, 24)}); }, 1,
            "raster page 1: cupsBitsPerPixel 24 does not hold the 4 colours of cupsColorSpace 6"),
        raster(
            "raster page of K in 16 bits per pixel", "k16.ras", [] { return RasterStream({Page(CUPS_CSPACE_K, 16)}); },
            1, "raster page 1: cupsBitsPerPixel 16 does not hold the 1 colour of cupsColorSpace 3"),
        raster(
            "raster page listed with Duplex 7", "duplex.ras",
            [] {
                cups_page_header2_t h = Page(CUPS_CSPACE_RGB, 24);
                SetRaw(h.Duplex, 7);
                SetRaw(h.Tumble, 9);
                return RasterStream({h});
            },
            0, "Duplex 7 Tumble 9"),
        raster(
            "raster stream cut inside page 2's header", "cut.ras",
            [] {
                return RasterStream({Page(CUPS_CSPACE_RGB, 24), Page(CUPS_CSPACE_RGB, 24)},
                                    sizeof(cups_page_header2_t) / 2 + 64 * 64 * 3);
            },
            1, "raster stream ends inside the header of page 2"),
        Row{"printer stream of 21 KB standing for gigabytes",
            "trv-pcl",
            {"--png", "/dev/null/page", "{}"},
            "wide.prn",
            RepeatedWideRows,
            1,
            "rows of more than 172"},
        deviceState("device state with an emoji in a number field", "AQeltaDeviceStateParserFactory",
                    ";S:0\xF0\x9F\x98\x80",
                    "trv-devicestate: The device state holds a character beyond U+FFFF, which its fields do not take"),
        Row{"top offset of 2147483647 from the printer",
            "trv-raster",
            {"--render", "/dev/null", "--subtype", "1", "{}"},
            "offset.ras",
            [] { return RasterStream({Page(CUPS_CSPACE_RGB, 24)}); },
            1,
            "The printer's top offset 2147483647 (tenths of a millimetre) is outside the model's limits",
            {"TRV_DMF_SCENARIO={data}/top-offset.plist"}},
        Row{"queue's PPD with no scheduler to ask",
            "Platterline",
            {"1", "user", "title", "1", ""},
            "",
            nullptr,
            1,
            "Unable to get the PPD of queue \"disc\" from the scheduler: ",
            FilterEnvironment("127.0.0.1:1")},
        Row{"auto-setup of a gzip PPD of 1 GiB",
            "Platterline",
            {"file:///dev/null", "{}"},
            "bomb.ppd.gz",
            [] { return Gzip(std::string(std::size_t{1} << 20, '\n'), 1024); },
            1,
            "unpacks to more than 64 MiB"},
        Row{"auto-setup of a PPD that is none",
            "Platterline",
            {"file:///dev/null", "{}"},
            "garbage.ppd",
            [] { return std::string("%!PS-Adobe-3.0\n\x01\x02\xff"); },
            1,
            "garbage.ppd\": Missing asterisk in column 1 on line 1"},
    };
}

const RowTable bytesRows(BytesRows);

}  // namespace
