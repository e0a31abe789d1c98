// A page size a job names by its dimensions ("Custom.80x80mm" or
// "custom_80x80mm_80x80mm" in media or PageSize: queueppd/MediaSizeName.h)
// names the queue's disc of that size, so that the page command,
// the page's offsets and the ring all follow the disc the page is made for.
// A size no disc of the queue has is refused.
#ifndef RASTERJOB_CUSTOMDISCSIZE_H
#define RASTERJOB_CUSTOMDISCSIZE_H

#include <queueppd/MediaSizeName.h>
#include <queueppd/PPDView.h>

#include <optional>
#include <string>

typedef struct ppd_file_s ppd_file_t;

struct CustomDiscSize {
    std::string pageSize;  // the PPD's page size of that disc; empty when none has the size
    std::string message;   // what was done, or why the size is refused
};

// `value`: a job's media or PageSize value. Nothing when it names no size
// by its dimensions. A size matches a page size of the PPD when both sides are
// within half a millimetre of it.
std::optional<CustomDiscSize> FindCustomDiscSize(PPDView const* ppd, char const* value);
// The same over libcups's records (driver_rasterjob_libcups).
std::optional<CustomDiscSize> FindCustomDiscSize(ppd_file_t* ppd, char const* value);

// Whether `value` asks for a custom size: whether FindCustomDiscSize answers.
inline bool NamesCustomSize(char const* value)
{
    return NamesMediaSize(value);
}

#endif
