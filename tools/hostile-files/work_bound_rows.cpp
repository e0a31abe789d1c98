// Rows whose inputs keep to every limit of their reader and once cost far
// more than their size: a compressed page as large as a header may declare,
// a description of 200,000 element names, one of 200,000 elements of one
// name, a queue PPD of 100,000 options. Each is read,
// or refused, in time proportional to what the file holds.
#include "HostileRows.h"

#include <cups/raster.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A compressed page of the largest width and height a header may have, in
// 33.5 MB: each code repeats a pixel 128 times, each row 256 times. Decoded
// whole it would be 824 GB of pixels; the job uses a disc's worth of them.
std::string LargestCompressedPage()
{
    cups_page_header2_t h{};
    h.HWResolution[0] = h.HWResolution[1] = 600;
    h.PageSize[0] = h.PageSize[1] = 340;
    h.cupsWidth = 1U << 18;
    h.cupsHeight = 1U << 20;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 24;
    h.cupsBytesPerLine = 3U << 18;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = CUPS_CSPACE_RGB;
    h.cupsNumColors = 3;
    std::string out = "2SaR";
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    const std::string rows = "\xFF" + Repeat("\x7F\x80\x40\x20", h.cupsWidth / 128);
    out += Repeat(rows, h.cupsHeight / 256);
    return out;
}

// 200,000 nodes, each linked to the next: 200,000 names, refused when the
// reader has read more distinct names than any description holds.
std::string LongLinkChain()
{
    const int links = 200000;
    std::string out = "<?xml version=\"1.0\"?>\n<tamsel>\n";
    out.reserve(size_t{links} * 40);
    for (int k = 0; k < links; ++k)
        Append(out, "<n", k, " Link=\"tamsel n", k + 1, "\"></n", k, ">\n");
    Append(out, "<n", links, " Type=\"STRING\">end</n", links, ">\n</tamsel>\n");
    return out;
}

// 200,000 elements of one name: no new name, but a node each, refused once
// the reader has read more elements than any description holds.
std::string RepeatedElement()
{
    return "<?xml version=\"1.0\"?>\n<tamsel>\n" + Repeat("<n Type=\"STRING\">x</n>\n", 200000) + "</tamsel>\n";
}

// A queue PPD of 100,000 options: libcups's reading time grows with the
// square of the options, so it is refused before libcups reads it.
std::string ManyOptionsPPD()
{
    std::string out = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                      "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"MANY.PPD\"\n"
                      "*Manufacturer: \"Varnholt\"\n*Product: \"(Quenby)\"\n*ModelName: \"Varnholt Quenby\"\n"
                      "*ShortNickName: \"Quenby\"\n*NickName: \"Varnholt Quenby\"\n*PSVersion: \"(3010.000) 0\"\n"
                      "*cupsVersion: 2.4\n*TRVProductName: \"Varnholt_Quenby\"\n";
    out.reserve(out.size() + size_t{100000} * 80);
    for (int k = 0; k < 100000; ++k)
        Append(out, "*OpenUI *Opt", k, "/Option: PickOne\n*DefaultOpt", k, ": A\n*Opt", k, " A/A: \"\"\n*CloseUI: *Opt",
               k, "\n");
    return out;
}

std::vector<Row> WorkBoundRows()
{
    return {
        Row{"compressed page of the largest size a header may declare",
            "trv-raster",
            {"--render", "/dev/null", "{}"},
            "largest.ras",
            LargestCompressedPage,
            0,
            "1 page rendered"},
        Row{"description with a chain of 200,000 links",
            "trv-attr",
            {"{}", "tamsel n0"},
            "long-chain.xml",
            LongLinkChain,
            2,
            "more than 30000 distinct names"},
        Row{"description with one element name 200,000 times",
            "trv-attr",
            {"{}", "tamsel n"},
            "repeated.xml",
            RepeatedElement,
            2,
            "description with more than 50000 elements"},
        Row{"auto-setup of a queue PPD of 100,000 options",
            "Platterline",
            {"file:///dev/null", "{}"},
            "many.ppd",
            ManyOptionsPPD,
            1,
            "has more than 4096 options"},
    };
}

const RowTable workBoundRows(WorkBoundRows);

}  // namespace
