// A custom page size asked for a job ("Custom.80x80mm" in media or
// PageSize) names the queue's disc of that size, so that the page command,
// the page's offsets and the ring all follow the disc the page is made for.
// A size no disc of the queue has is refused.
#ifndef RASTERJOB_CUSTOMDISCSIZE_H
#define RASTERJOB_CUSTOMDISCSIZE_H

#include <optional>
#include <string>
#include <strings.h>

typedef struct ppd_file_s ppd_file_t;

struct CustomDiscSize {
    std::string pageSize;  // the PPD's page size of that disc; empty when none has the size
    std::string message;   // what was done, or why the size is refused
};

// `value`: a job's media or PageSize value. Nothing when it is no custom
// size ("Custom.WxH" with an optional unit: pt (the default), in, cm, mm,
// m or ft). A size matches a page size of the PPD when both sides are
// within half a millimetre of it.
std::optional<CustomDiscSize> FindCustomDiscSize(ppd_file_t* ppd, char const* value);

// Whether `value` asks for a custom size: whether FindCustomDiscSize answers.
inline bool NamesCustomSize(char const* value)
{
    return value != nullptr && strncasecmp(value, "Custom.", 7) == 0;
}

#endif
