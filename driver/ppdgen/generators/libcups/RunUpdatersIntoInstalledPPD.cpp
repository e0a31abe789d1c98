// The updaters' run from an installed PPD that libcups read, as the
// auto-setup of an installed queue makes it.
#include <ppdgen/PPDUpdaterRuns.h>

#include <frontend/LibcupsPPDView.h>

namespace PPDGeneration {

bool RunUpdatersIntoDocument(IPPDPrinterInfo* printerInfo, IPPD* document, ppd_file_s* installed,
                             AQVString const& deviceURI)
{
    if (installed == nullptr)
        return RunUpdatersIntoDocumentFrom(printerInfo, document, nullptr, deviceURI);
    LibcupsPPDView const view(installed);
    return RunUpdatersIntoDocumentFrom(printerInfo, document, &view, deviceURI);
}

}  // namespace PPDGeneration
