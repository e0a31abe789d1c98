/*
 * Yields a token's text: the substituted text if present, otherwise its inclusive range of the
 * rule.
 */
#include <printerdb/JSParseToken.h>

std::string JSParseToken::GetText(std::string const& ruleText) const
{
    if (!fText.empty())
        return fText;
    if (fStart >= ruleText.size() || fEnd < fStart)
        return std::string();
    return ruleText.substr(fStart, fEnd - fStart + 1);
}
