// Language codes by classic language number (0 to 150) with their English
// names: the names the string table files its language folders under.
#ifndef REPOSITORY_LANGUAGECODES_H
#define REPOSITORY_LANGUAGECODES_H

#include <cstddef>

namespace classic {

struct LanguageCode {
    char code[3];
    char const* name;
};

inline constexpr std::size_t kLanguageCodeCount = 151;
extern LanguageCode const kLanguageCodeTable[kLanguageCodeCount];

}  // namespace classic

#endif
