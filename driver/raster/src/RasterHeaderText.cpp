/*
 * Turns a page header into a block of text lines, one labelled field after another, for reading
 * and not for parsing back. RasterHeaderText hands each field to one HeaderLines object, which
 * pads the label and appends the line to a single stream, so the order of the calls is the order
 * of the report. Enumerated fields pass through Raw and a name table first, and fixed character
 * arrays through a bounded copy. Nothing is checked or refused here: an odd value is shown as it
 * stands.
 */
#include "RasterHeaderText.h"

#include "RasterHeaderCheck.h"

#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

// An enumerated value by its CUPS name; a value past the names as its number.
template <std::size_t N>
std::string HeaderEnumName(std::uint32_t value, const char* const (&names)[N])
{
    // The bound test comes before the table is indexed, as the value may be anything: with the
    // five names of kCut, 4 gives CUPS_CUT_PAGE and 5 gives the text 5.
    return value < N ? names[value] : std::to_string(value);
}

std::string HeaderBoolean(cups_bool_t value)
{
    static const char* const kNames[] = {"CUPS_FALSE", "CUPS_TRUE"};
    // A boolean holding neither 0 nor 1 shows as its number, so a 7 in the stream stays visible
    // and is not folded into true.
    return HeaderEnumName(Raw(value), kNames);
}

// A fixed text field of the header, up to its first zero byte.
template <std::size_t N>
std::string HeaderField(const char (&field)[N])
{
    // The length is bounded by the array because a field filled to its last byte has no
    // terminator.
    return std::string(field, strnlen(field, N));
}

class HeaderLines {
public:
    template <typename... Parts>
    void Add(const char* label, const Parts&... parts)
    {
        // The width pads and never cuts, and holds for the label alone, so it is set anew on each
        // call. Advance Distance, with its colon and space, fills all 18 columns; a longer label
        // would push its value out of line.
        out_ << std::left << std::setw(18) << label;
        (out_ << ... << parts);
        out_ << '\n';
    }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

}  // namespace

// The numbers must already be in this machine's byte order: a 1 left swapped would print as
// 16777216.
std::string RasterHeaderText(const cups_page_header2_t& h)
{
    // In this table and those below, a name's position is its CUPS value, so an entry left out or
    // moved would mislabel those after it.
    static const char* const kAdvance[] = {"CUPS_ADVANCE_NONE", "CUPS_ADVANCE_FILE", "CUPS_ADVANCE_JOB",
                                           "CUPS_ADVANCE_SET", "CUPS_ADVANCE_PAGE"};
    static const char* const kCut[] = {"CUPS_CUT_NONE", "CUPS_CUT_FILE", "CUPS_CUT_JOB", "CUPS_CUT_SET",
                                       "CUPS_CUT_PAGE"};
    static const char* const kJog[] = {"CUPS_JOG_NONE", "CUPS_JOG_FILE", "CUPS_JOG_JOB", "CUPS_JOG_SET"};
    static const char* const kEdge[] = {"CUPS_EDGE_TOP", "CUPS_EDGE_RIGHT", "CUPS_EDGE_BOTTOM", "CUPS_EDGE_LEFT"};
    static const char* const kOrient[] = {"CUPS_ORIENT_0", "CUPS_ORIENT_90", "CUPS_ORIENT_180", "CUPS_ORIENT_270"};
    static const char* const kOrder[] = {"CUPS_ORDER_CHUNKED", "CUPS_ORDER_BANDED", "CUPS_ORDER_PLANAR"};
    static const char* const kSpace[] = {
        "CUPS_CSPACE_W",      "CUPS_CSPACE_RGB",    "CUPS_CSPACE_RGBA",       "CUPS_CSPACE_K",
        "CUPS_CSPACE_CMY",    "CUPS_CSPACE_YMC",    "CUPS_CSPACE_CMYK",       "CUPS_CSPACE_YMCK",
        "CUPS_CSPACE_KCMY",   "CUPS_CSPACE_KCMYcm", "CUPS_CSPACE_GMCK",       "CUPS_CSPACE_GMCS",
        "CUPS_CSPACE_WHITE",  "CUPS_CSPACE_GOLD",   "CUPS_CSPACE_SILVER",     "CUPS_CSPACE_CIEXYZ",
        "CUPS_CSPACE_CIELab", "CUPS_CSPACE_RGBW",   "CUPS_CSPACE_UNKNOWN_19", "CUPS_CSPACE_UNKNOWN_20"};
    HeaderLines l;
    l.Add("Media Class: ", HeaderField(h.MediaClass));
    l.Add("Media Color: ", HeaderField(h.MediaColor));
    l.Add("Media Type: ", HeaderField(h.MediaType));
    l.Add("Output Type: ", HeaderField(h.OutputType));
    l.Add("Advance Distance: ", h.AdvanceDistance, " (pt)");
    l.Add("Advance Media: ", HeaderEnumName(Raw(h.AdvanceMedia), kAdvance));
    l.Add("Collate: ", HeaderBoolean(h.Collate));
    l.Add("Cut Media: ", HeaderEnumName(Raw(h.CutMedia), kCut));
    l.Add("Duplex: ", HeaderBoolean(h.Duplex));
    l.Add("HW Resolution: ", h.HWResolution[0], "x", h.HWResolution[1], "(dpi)");
    l.Add("Imaging Box: ", "(", h.ImagingBoundingBox[0], ", ", h.ImagingBoundingBox[1], ") - (",
          h.ImagingBoundingBox[2], ", ", h.ImagingBoundingBox[3], ")");
    l.Add("Insert Sheet: ", HeaderBoolean(h.InsertSheet));
    l.Add("Jog: ", HeaderEnumName(Raw(h.Jog), kJog));
    l.Add("Leading Edge: ", HeaderEnumName(Raw(h.LeadingEdge), kEdge));
    l.Add("Margins: ", "(", h.Margins[0], ", ", h.Margins[1], ")");
    l.Add("Manual Feed: ", HeaderBoolean(h.ManualFeed));
    l.Add("Media Position: ", h.MediaPosition);
    l.Add("Media Weight: ", h.MediaWeight, "(g/m^2)");
    l.Add("Mirror Print: ", HeaderBoolean(h.MirrorPrint));
    l.Add("Negative Print: ", HeaderBoolean(h.NegativePrint));
    l.Add("Copies: ", h.NumCopies);
    l.Add("Orientation: ", HeaderEnumName(Raw(h.Orientation), kOrient));
    l.Add("Face Up: ", HeaderBoolean(h.OutputFaceUp));
    l.Add("Page Size: ", h.PageSize[0], "x", h.PageSize[1], "(pt)");
    l.Add("Separations: ", HeaderBoolean(h.Separations));
    l.Add("Tray Switch: ", HeaderBoolean(h.TraySwitch));
    l.Add("Tumble: ", HeaderBoolean(h.Tumble));
    l.Add("cupsWidth: ", h.cupsWidth, "(pixels)");
    l.Add("cupsHeight: ", h.cupsHeight, "(pixels)");
    l.Add("cupsMediaType: ", h.cupsMediaType);
    l.Add("cupsBitsPerColor: ", h.cupsBitsPerColor);
    l.Add("cupsBitsPerPixel: ", h.cupsBitsPerPixel);
    l.Add("cupsBytesPerLine: ", h.cupsBytesPerLine);
    l.Add("cupsColorOrder: ", HeaderEnumName(Raw(h.cupsColorOrder), kOrder));
    // Numbers past the twenty names, such as 32 for the first ICC space, print as digits.
    l.Add("cupsColorSpace: ", HeaderEnumName(Raw(h.cupsColorSpace), kSpace));
    l.Add("cupsCompression: ", h.cupsCompression);
    l.Add("cupsRowCount: ", h.cupsRowCount);
    l.Add("cupsRowFeed: ", h.cupsRowFeed);
    // This is the last field a version 1 header carries; cupsNumColors and what follows it are not
    // listed.
    l.Add("cupsRowStep: ", h.cupsRowStep);
    return l.Text();
}
