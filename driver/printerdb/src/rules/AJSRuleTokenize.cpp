// Lexical rules of the job-settings rule language.
#include <printerdb/AJSRule.h>

#include <printerdb/AJobSettingsParser.h>
#include <printerdb/ParseException.h>

#include "JSRuleText.h"

using jsrule::IsBlank;

// Index of the first character at or after `offset` that is neither blank nor in a comment, or -1
// at the end of the text. Callers must test for -1 before converting the result to an unsigned
// index.
long AJSRule::SkipWhitespaceAndComments(std::string const& text, std::size_t offset)
{
    std::size_t i = offset;
    for (;;) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            return -1;
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t close = text.find("*/", i + 2);
            if (close == std::string::npos)
                throw ParseException("Comment is not terminated", i);
            i = close + 2;
            continue;
        }
        return static_cast<long>(i);
    }
}

// Returns the index one past the token, unlike the inclusive fEnd of tokens: for "  ab c" from 0
// the result is 4. Leading blanks and comments are skipped, but only a blank ends the token, so a
// comment glued to a word belongs to that word.
long AJSRule::FindTokenEnd(std::string const& text, std::size_t offset)
{
    long start = SkipWhitespaceAndComments(text, offset);
    if (start < 0)
        return -1;
    std::size_t i = static_cast<std::size_t>(start);
    while (i < text.size() && !IsBlank(text[i]))
        ++i;
    return static_cast<long>(i);
}

namespace {

// `end` is inclusive, the index of the last character; a one-character token has start equal to
// end.
JSParseToken MakeToken(int kind, std::size_t start, std::size_t end, int operandKind = JSParseToken::kUnclassified)
{
    JSParseToken token;
    token.fKind = kind;
    token.fOperandKind = operandKind;
    token.fStart = start;
    token.fEnd = end;
    return token;
}

// The word that starts one character after the word "has"/"with" ending at
// `wordEnd`, read up to the next word end; empty when there is none.
std::string FollowingWord(std::string const& text, std::size_t from, std::size_t& end)
{
    if (from >= text.size())
        return std::string();
    long e = AJSRule::FindTokenEnd(text, from);
    if (e < 0)
        return std::string();
    end = static_cast<std::size_t>(e);
    return text.substr(from, end - from);
}

}  // namespace

// Appends the tokens of text_ to `tokens`. Each pass of the loop adds one token and, if it is an
// operand of still open kind, classifies it by the token before it. Offsets are relative to the
// rule text; AddRule shifts those in exceptions to the whole list.
void AJSRule::Tokenize(std::string const& valueName, TokenList& tokens) const
{
    std::string const& text = text_;
    std::size_t offset = 0;
    while (offset < text.size()) {
        long found = SkipWhitespaceAndComments(text, offset);
        if (found < 0)
            break;
        std::size_t n = static_cast<std::size_t>(found);
        std::size_t next = n + 1;
        char c = text[n];
        if (c == '(') {
            tokens.push_back(MakeToken(JSParseToken::kOpen, n, n));
        } else if (c == ')') {
            tokens.push_back(MakeToken(JSParseToken::kClose, n, n));
        } else if (c == '{') {
            // The set is kept as one token from brace to brace; its contents are not examined
            // here.
            std::size_t close = text.find('}', n);
            if (close == std::string::npos)
                throw ParseException("No matching close brace found", n);
            tokens.push_back(MakeToken(JSParseToken::kSet, n, close));
            next = close + 1;
        } else if (c == '"') {
            std::size_t close = text.find('"', n + 1);
            if (close == std::string::npos)
                throw ParseException("No matching close quote found", n);
            // Each `*` inside the quotes stands for the value the rule belongs to: for the value
            // Plain, "Tray *" is stored as "Tray Plain", quotes included. The range still refers
            // to the rule as written, so errors point at the source.
            JSParseToken token = MakeToken(JSParseToken::kOperand, n, close);
            for (char q : text.substr(n, close - n + 1)) {
                if (q == '*')
                    token.fText += valueName;
                else
                    token.fText += q;
            }
            tokens.push_back(token);
            next = close + 1;
        } else {
            // A word runs to the next blank, so an opening parenthesis or brace needs a blank
            // between it and the word before it.
            std::size_t e = static_cast<std::size_t>(FindTokenEnd(text, n));
            // Gives a close parenthesis glued to the word back to the text; `true)` yields the
            // word `true`, and the next pass reads the parenthesis.
            if (text[e - 1] == ')' && e - 1 > n) {
                --e;
            }
            next = e;
            std::string word = text.substr(n, e - n);
            if (word == "not") {
                tokens.push_back(MakeToken(JSParseToken::kNot, n, e - 1));
            } else if (word == "and") {
                tokens.push_back(MakeToken(JSParseToken::kAnd, n, e - 1));
            } else if (word == "or") {
                tokens.push_back(MakeToken(JSParseToken::kOr, n, e - 1));
            } else if (word == "in") {
                tokens.push_back(MakeToken(JSParseToken::kIn, n, e - 1));
            } else if (word == "has") {
                // Three letters and one separator. The second word is compared from exactly this
                // position, so a second blank between the two words makes the comparison fail. For
                // "has attribute" at 0, `from` is 4, `end` 13 and the token covers 0 to 12.
                std::size_t from = n + 4;
                std::size_t end = from;
                if (FollowingWord(text, from, end) != "attribute")
                    throw ParseException("Expected 'attribute'", from);
                tokens.push_back(MakeToken(JSParseToken::kHasAttribute, n, end - 1));
                next = end;
            } else if (word == "with") {
                std::size_t from = n + 5;
                std::size_t end = from;
                std::string following = FollowingWord(text, from, end);
                if (following == "value")
                    tokens.push_back(MakeToken(JSParseToken::kWithValue, n, end - 1));
                else if (following == "axes-value")
                    tokens.push_back(MakeToken(JSParseToken::kWithAxesValue, n, end - 1));
                else
                    throw ParseException("Expected 'value'", from);
                // Continues behind the second word, which would otherwise be read again as an
                // operand.
                next = end;
            } else if (word == "true") {
                tokens.push_back(MakeToken(JSParseToken::kOperand, n, e - 1, JSParseToken::kTrue));
            } else if (word == "false") {
                tokens.push_back(MakeToken(JSParseToken::kOperand, n, e - 1, JSParseToken::kFalse));
            } else {
                tokens.push_back(MakeToken(JSParseToken::kOperand, n, e - 1));
            }
        }
        offset = next;

        // Every branch above has added a token or thrown, so the list is not empty. The reference
        // is used only until the next pass, as a further push_back could invalidate it.
        JSParseToken& token = tokens.back();
        // `true` and `false` already have their kind and skip the check of the preceding token.
        if (token.fKind != JSParseToken::kOperand || token.fOperandKind != JSParseToken::kUnclassified)
            continue;
        std::string tokenText = token.GetText(text);
        // -1 means that the operand opens the rule.
        int before = tokens.size() > 1 ? tokens[tokens.size() - 2].fKind : -1;
        switch (before) {
        case -1:
        case JSParseToken::kNot:
        case JSParseToken::kAnd:
        case JSParseToken::kOr:
        case JSParseToken::kOpen:
        case JSParseToken::kClose:
            if (tokenText == "Printer")
                token.fOperandKind = JSParseToken::kPrinter;
            else if (tokenText == "Region")
                token.fOperandKind = JSParseToken::kRegion;
            else if (tokenText == "*")
                token.fOperandKind = JSParseToken::kThisSetting;
            else
                token.fOperandKind = JSParseToken::kSetting;
            break;
        case JSParseToken::kWithValue:
        case JSParseToken::kWithAxesValue:
            token.fOperandKind = JSParseToken::kValue;
            break;
        case JSParseToken::kHasAttribute:
            token.fOperandKind = JSParseToken::kPath;
            break;
        default:  // in, a set or another operand
            // In particular, the right side of `in` must be a set in braces: `Media in {A}`
            // passes, `Media in A` ends here.
            throw ParseException("Illegal identifier type", token);
        }
        if (token.fOperandKind == JSParseToken::kSetting) {
            // Settings are resolved while parsing, so a misspelled name fails when the rule is
            // loaded and not when it is evaluated. The pointer travels with the token into the
            // tree.
            token.fSetting = FindSetting(tokenText);
            if (token.fSetting == nullptr)
                throw ParseException("Unknown setting name \"" + tokenText + "\"", token);
        }
    }
}

// Null without a parser, for text that cannot be a name, or for whatever name the parser does not
// know; Tokenize and ExpandPathWord each turn that into their own exception.
trvutils::ISetting* AJSRule::FindSetting(std::string const& name) const
{
    if (parser_ == nullptr || !jsrule::IsNameText(name))
        return nullptr;
    return parser_->FindSetting(jsrule::ToQV(name));
}
