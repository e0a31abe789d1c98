// Private: the locale the environment names, shared by the current locale
// and the bundles' choice of localization.
#ifndef TRV_COREFOUNDATION_CFLOCALEPRIVATE_H
#define TRV_COREFOUNDATION_CFLOCALEPRIVATE_H

#include <string>

// The first of LC_ALL, LC_MESSAGES and LANG that is set, without its
// encoding or modifier ("de_DE.UTF-8@euro" gives "de_DE"); empty when none
// is set or it names the C / POSIX locale.
std::string __CFLocaleEnvironmentIdentifier();

#endif
