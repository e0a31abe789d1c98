/*
 * Wraps the PPD that the environment owns, so the environment must outlive the view.
 */
#include <frontend/LibcupsPPDView.h>
#include <frontend/LibcupsQueuePPD.h>

std::unique_ptr<PPDView> ReadQueuePPDWithLibcups(ACUPSEnvironment& environment)
{
    ppd_file_t* const ppd = environment.GetPPD();
    if (ppd == nullptr)
        return nullptr;
    return std::make_unique<LibcupsPPDView>(ppd);
}
