// libcups' reader that keeps the translation lines of every language (the
// mode its own PPD checker reads with). libcups exports it without a public
// declaration; the build checks that the library has it.
#ifndef PPDGEN_PPDOPENPRIVATE_H
#define PPDGEN_PPDOPENPRIVATE_H

#include <cups/ppd.h>

extern "C" {
// The values of libcups' localization modes; "all languages" is 3.
enum PPDLocalizationMode { kPPDLocalizationDefault = 0, kPPDLocalizationAll = 3 };
ppd_file_t* _ppdOpenFile(char const* filename, PPDLocalizationMode localization);
}

#endif
