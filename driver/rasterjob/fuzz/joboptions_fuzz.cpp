// A job's option values as a user gives them, against the queue's PPD: a
// custom ring's diameters held to the PPD's ranges (a value that is held
// again is left as it is, and names only numbers within them), and a
// custom page size found among the discs or refused with a message.
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/CustomDiscSize.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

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
                    "*ParamCustomTRVClippingDiameters outer/Outer Diameter: 2 int 600 1200\n";

ppd_file_t* OpenPPD()
{
    char name[] = "/tmp/joboptions-fuzz-XXXXXX";
    int const fd = ::mkstemp(name);
    if (fd < 0)
        std::abort();
    if (::write(fd, kPPD, sizeof kPPD - 1) != static_cast<ssize_t>(sizeof kPPD - 1))
        std::abort();
    ::close(fd);
    ppd_file_t* ppd = ppdOpenFile(name);
    ::unlink(name);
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
    if (std::optional<CustomDiscSize> const size = FindCustomDiscSize(ppd, value.c_str())) {
        if (size->message.empty())
            std::abort();
        if (!size->pageSize.empty() && size->pageSize != "Disc120mm" && size->pageSize != "Disc80mm")
            std::abort();
    }
    return 0;
}
