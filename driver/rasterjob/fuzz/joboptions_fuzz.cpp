// A job's option values as a user gives them, against the queue's PPD: a
// custom ring's diameters held to the PPD's ranges (a value that is held
// again is left as it is, and names only numbers within them), a custom
// page size found among the discs or refused with a message, and the
// rasterizer's options read from the PPD for the value as each option the
// reading takes (only the PPD's choices give any). A value named a size by
// its dimensions (a custom or self-describing media name) is a custom size.
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACupsOptions.h>

#include "../tests/support/TextPPD.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

char const kPPD[] = "*PPD-Adobe: \"4.3\"\n"
                    "*OpenUI *PageSize/PageSize: PickOne\n"
                    "*DefaultPageSize: Disc120mm\n"
                    "*PageSize Disc120mm/cd-dvd-120: \"<</PageSize[340.17 340.17]>>setpagedevice\"\n"
                    "*PageSize Disc80mm/cd-dvd-80: \"<</PageSize[226.77 226.77]>>setpagedevice\"\n"
                    "*CloseUI: *PageSize\n"
                    "*PaperDimension Disc120mm/cd-dvd-120: \"340.17 340.17\"\n"
                    "*PaperDimension Disc80mm/cd-dvd-80: \"226.77 226.77\"\n"
                    "*OpenUI *TRVClippingDiameters/Printable Area: PickOne\n"
                    "*DefaultTRVClippingDiameters: defaultDiameters\n"
                    "*TRVClippingDiameters defaultDiameters/Printer Default: \"\"\n"
                    "*CloseUI: *TRVClippingDiameters\n"
                    "*CustomTRVClippingDiameters True: \"pop pop\"\n"
                    "*ParamCustomTRVClippingDiameters inner/Inner Diameter: 1 int 150 600\n"
                    "*ParamCustomTRVClippingDiameters outer/Outer Diameter: 2 int 600 1200\n"
                    "*TRVDefaultOuterDiameter: 1180\n"
                    "*OpenUI *MediaType/Media Type: PickOne\n"
                    "*DefaultMediaType: disc-matte\n"
                    "*MediaType disc-matte/Matte: \"\"\n"
                    "*MediaType disc-glossy/Glossy: \"\"\n"
                    "*CloseUI: *MediaType\n"
                    "*OpenUI *OutputMode/Print Quality: PickOne\n"
                    "*DefaultOutputMode: normal\n"
                    "*OutputMode normal/Normal: \"\"\n"
                    "*OutputMode best/Best: \"\"\n"
                    "*CloseUI: *OutputMode\n"
                    "*OpenUI *ColorModel/Color Model: PickOne\n"
                    "*DefaultColorModel: RGB\n"
                    "*ColorModel RGB/Color: \"\"\n"
                    "*CloseUI: *ColorModel\n"
                    "*OpenUI *TRVColorMode/Color Mode: PickOne\n"
                    "*DefaultTRVColorMode: tintevar\n"
                    "*TRVColorMode tintevar/Color: \"\"\n"
                    "*TRVColorMode grayscale/Grayscale: \"\"\n"
                    "*CloseUI: *TRVColorMode\n"
                    "*TRVRasterizerOptions disc-matte.normal: \"Resolution=600x600dpi TRVICCProfileId2=b\"\n"
                    "*TRVRasterizerOptions disc-matte.best: \"Resolution=1200x1200dpi\"\n"
                    "*TRVRasterizerOptions disc-glossy.normal: \"Resolution=600x600dpix\"\n"
                    "*TRVRasterizerOptions disc-glossy.best: \"Resolution=-1x5dpi TRVICCProfileId2=\"\n";

ppd_file_t* OpenPPD()
{
    ppd_file_t* const ppd = rasterjob_test::OpenPPDText(kPPD);
    if (ppd == nullptr)
        std::abort();
    return ppd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static ppd_file_t* const ppd = OpenPPD();
    std::string const value(reinterpret_cast<char const*>(data), size);
    if (value.find('\0') != std::string::npos)
        return 0;
    if (std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd, value.c_str())) {
        if (held->messages.empty() || held->value.size() > 64)
            std::abort();
        // Held once is held for good.
        if (HoldCustomDiameters(ppd, held->value.c_str()).has_value())
            std::abort();
    }
    if (FindCustomDiscSize(ppd, value.c_str()).has_value() != NamesMediaSize(value.c_str()))
        std::abort();
    if (std::optional<CustomDiscSize> const size = FindCustomDiscSize(ppd, value.c_str())) {
        if (size->message.empty())
            std::abort();
        if (!size->pageSize.empty() && size->pageSize != "Disc120mm" && size->pageSize != "Disc80mm")
            std::abort();
    }
    for (char const* name :
         {"PageSize", "media", "MediaType", "OutputMode", "TRVColorMode", "TRVColorOptions", "AP_ColorMatchingMode"}) {
        ACupsOptions options;
        options.Set(name, value.c_str());
        if (std::optional<RasterizerInputs> const in = ReadPPDRasterizerInputs(ppd, options)) {
            // Only the two well-formed lines give inputs.
            if (in->horizontalDpi != in->verticalDpi || (in->horizontalDpi != 600 && in->horizontalDpi != 1200))
                std::abort();
            ACupsOptions told;
            SetRasterizerOptions(*in, told);
        }
    }
    return 0;
}
