// Texts of the records libcups reads: UTF-8, or, when the bytes are not
// UTF-8, ISO Latin-1 with a message naming the keyword.
#ifndef PPDGEN_PPDLIBCUPSTEXT_H
#define PPDGEN_PPDLIBCUPSTEXT_H

#include <trvutils/AQVString.h>

namespace PPDGeneration {

trvutils::AQVString TextFromLibcups(char const* bytes, char const* keyword);

}  // namespace PPDGeneration

#endif
