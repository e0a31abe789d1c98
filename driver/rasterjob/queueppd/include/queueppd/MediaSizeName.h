// A page size a job names by its dimensions rather than by a page size of
// the queue's PPD: "Custom.WIDTHxLENGTH[unit]" (the PPD marking's custom
// size; unit pt, the default, in, cm, mm, m or ft) or a self-describing
// media name of the IPP media standard, "class_name_WIDTHxLENGTHmm" or
// "..._WIDTHxLENGTHin" (what a queue lists in its media-supported, for
// example "custom_80x80mm_80x80mm"). Read without the CUPS library, so that
// the start program and the driver decide alike.
#ifndef QUEUEPPD_MEDIASIZENAME_H
#define QUEUEPPD_MEDIASIZENAME_H

#include <optional>

struct MediaSizePoints {
    double width = 0;
    double length = 0;
};

// Whether `value` (a job's media or PageSize value) names a size by its
// dimensions: any "Custom." value, and a self-describing name whose last
// part is a size. Null is none.
bool NamesMediaSize(char const* value);

// The size `value` names, in points; nothing when it names no size (a
// "Custom." value without a width, a length and a unit, a side that is no
// positive finite number).
std::optional<MediaSizePoints> ReadMediaSize(char const* value);

#endif
