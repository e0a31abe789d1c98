// The system's colour switch (print-color-mode, what print dialogs send for
// black and white) mapped onto the model's colour mode (TRVColorMode):
// "monochrome" picks the model's grey mode; "color" leaves the queue's
// colour mode, which is colour unless the queue's owner made it grey (the
// scheduler sends its default "color" with every job that names no mode, so
// it cannot undo a grey queue). A colour mode the job names itself wins.
#ifndef RASTERJOB_SYSTEMCOLORMODE_H
#define RASTERJOB_SYSTEMCOLORMODE_H

#include <optional>
#include <string>

class PPDView;
typedef struct ppd_file_s ppd_file_t;

// The TRVColorMode choice to set for the job, or nothing: no grey switch,
// the job names its colour mode, or the queue's PPD offers no grey mode.
std::optional<std::string> ColorModeOfSystemSwitch(PPDView const& ppd, char const* printColorMode,
                                                   char const* jobColorMode);
// The same over libcups's records (LibcupsPPDView.cpp); nothing for a null PPD.
std::optional<std::string> ColorModeOfSystemSwitch(ppd_file_t* ppd, char const* printColorMode,
                                                   char const* jobColorMode);

#endif
