// Texts of the records libcups reads: UTF-8, or, when the bytes are not
// UTF-8, ISO Latin-1 with a message naming the keyword.
#ifndef PPDGEN_PPDLIBCUPSTEXT_H
#define PPDGEN_PPDLIBCUPSTEXT_H

#include <trvutils/AQVString.h>

namespace PPDGeneration {

trvutils::AQVString TextFromLibcups(char const* bytes, char const* keyword);

// The title of an option, choice or group. libcups converts these from the
// file's LanguageEncoding (ISO Latin-1 unless it says otherwise), but the
// writer puts UTF-8 on the main lines: a title whose characters are all
// Latin-1 and whose Latin-1 bytes are UTF-8 is that UTF-8 text.
trvutils::AQVString TitleFromLibcups(char const* bytes, char const* keyword);

}  // namespace PPDGeneration

#endif
