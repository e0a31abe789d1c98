// The text pieces of a PPD statement: angle-bracket escaping of quoted
// texts and folding of long quoted values. UTF-8 throughout.
#ifndef PPDGEN_PPDSTATEMENTTEXT_H
#define PPDGEN_PPDSTATEMENTTEXT_H

#include <string>

namespace PPDGeneration {

// Keeps bracket groups ("<3A>", "<<...>>") and replaces every other "<" by
// "<3C>" and every other ">" by "<3E>".
std::string EscapeAngleBrackets(std::string text);

// Re-joins the words of value (split at blanks and tabs) with blanks, or
// with a line feed where a line that starts with lineStart bytes would
// reach 255 bytes.
std::string FoldQuotedValue(std::string const& value, std::size_t lineStart);

// UTF-16 units of a UTF-8 text.
std::size_t CharacterCount(std::string const& text);

}  // namespace PPDGeneration

#endif
