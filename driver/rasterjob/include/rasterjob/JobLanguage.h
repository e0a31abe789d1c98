// The job's language for this process: the preferred language
// ("AppleLanguages", an array of that one language, kept in memory, never
// written to the user's preferences) and the message locale from the
// environment.
#ifndef RASTERJOB_JOBLANGUAGE_H
#define RASTERJOB_JOBLANGUAGE_H

#include <trvutils/AQVString.h>

void SetJobLanguage(trvutils::AQVString const& language);

#endif
