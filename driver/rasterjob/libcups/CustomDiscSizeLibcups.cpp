/*
 * Answers the disc size question for a libcups PPD by wrapping it in a PPDView.
 */
#include <frontend/LibcupsPPDView.h>
#include <rasterjob/CustomDiscSize.h>

std::optional<CustomDiscSize> FindCustomDiscSize(ppd_file_t* ppd, char const* value)
{
    // The cast picks the PPDView overload, so a missing PPD is still answered there.
    if (ppd == nullptr)
        return FindCustomDiscSize(static_cast<PPDView const*>(nullptr), value);
    LibcupsPPDView const view(ppd);
    return FindCustomDiscSize(&view, value);
}
