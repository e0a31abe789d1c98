// The repository server's small text routines: one option value of a command
// line, and version texts as packed version numbers.
#ifndef REPOSITORY_COMMANDARGUMENTS_H
#define REPOSITORY_COMMANDARGUMENTS_H

#include <legacyutility/ClassicTypes.h>

#include <cstdint>
#include <istream>
#include <string>

namespace classic {

// The next argument of the line: a double-quoted text (blanks kept, no
// escape; an unclosed quote takes the rest of the line) or one word. Raises
// a plain std::exception when the line has no argument left.
void ReadArgument(std::istream& in, std::string& value);

// "MAJOR[.MINOR[.FIX]][STAGE[REVISION]]" packed as a NumVersion (major in
// BCD, then minor, fix, stage 0x20/0x40/0x60/0x80 for d/a/b/final, and the
// revision); 0 for a text that is no version.
std::uint32_t StringToNumVersion(AQVString const& text);

bool IsDecimalDigit(unsigned short character);

}  // namespace classic

#endif
