// A device-ID template of the bundle's "Connections" with its one text put
// in. The template is data: only "%@" (or "%1$@") and "%%" are honoured,
// so it can never read arguments that were not passed.
#ifndef IO_SRC_DEVICEIDTEMPLATE_H
#define IO_SRC_DEVICEIDTEMPLATE_H

#include <trvutils/AQVString.h>

// Raises AQVBadParameterException for any other conversion.
trvutils::AQVString FormatDeviceIDTemplate(trvutils::AQVString const& format, trvutils::AQVString const& text);

#endif
