// The provider of a printer's command groups: for each step of a job (begin
// job, begin page, ...) the keys of the commands that make it up, in the
// order they are sent. The bytes of a key come from the PDL server.
#ifndef RASTER_IPDLPROVIDER_H
#define RASTER_IPDLPROVIDER_H

#include <trvutils/AArray.h>
#include <trvutils/AQVString.h>

class IPDLProvider {
public:
    virtual ~IPDLProvider() = default;

    // Appends the command keys (strings) of the group, named by its
    // blank-separated path of words ("begin-job initial-reset"), to what
    // `names` already holds. AQVNotFoundException when the group is missing.
    virtual void GetCommandNames(trvutils::AQVString const& group, trvutils::AArray& names) = 0;
};

#endif
