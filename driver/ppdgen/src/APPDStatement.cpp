// Building and checking one PPD statement line.
#include <ppdgen/PPDStatement.h>

#include <trvutils/UTF8Text.h>

#include "PPDReport.h"
#include "PPDStatementText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace PPDGeneration {

namespace {

// "<message>"<text>"\n"
std::string Quoted(char const* message, AQVString const& text)
{
    return std::string(message) + "\"" + UTF8Text(text) + "\"\n";
}

// The byte limit and the forbidden characters that Check hands to CheckCharacters for a value,
// together with a fixed minimum of 32.
struct ValueRule {
    unsigned char maximum;
    char const* forbidden;
};

// A limit of 255 lets every byte of a UTF-8 text through, while 126 keeps a value to ASCII. An
// unknown kind gets the ASCII limit and no forbidden characters.
ValueRule RuleForKind(std::int32_t kind)
{
    switch (kind) {
    case kInvocationValue:
    case kQuotedValue:
        // A double quote would close the value early. Line breaks may stay, because ToString ends
        // a value of several lines with *End.
        return {255, "\""};
    case kSymbolValue:
        return {126, " \t\n\r"};
    case kStringValue:
        // ToString sets a slash between the value and its translation, so a slash inside the value
        // would be read as the start of the translation.
        return {126, "/\n\r"};
    default:
        return {126, ""};
    }
}

// libcups reads a line on past its end while a double quote after the colon
// is open, so an unquoted value must hold its quotes in pairs; and it reads
// a value of blanks alone as empty, a line the writer leaves without colon.
bool ReadsBackUnquoted(AQVString const& value, std::int32_t kind)
{
    if (kind == kInvocationValue || kind == kQuotedValue)
        return true;
    std::string text = UTF8Text(value);
    bool blanksOnly = !text.empty() && text.find_first_not_of(" \t") == std::string::npos;
    // An empty value passes, with no blanks and zero quotes. The value a"b" has two quotes and
    // passes; a"b has one and is refused.
    return !blanksOnly && std::count(text.begin(), text.end(), '"') % 2 == 0;
}

}  // namespace

// Nothing is checked here: a statement may hold bad parts until ToString or Check looks at them.
APPDStatement::APPDStatement(AQVString const& mainKeyword, AQVString const& optionKeyword,
                             AQVString const& optionTranslation, AQVString const& value, std::int32_t valueKind,
                             AQVString const& valueTranslation)
    : mainKeyword_(mainKeyword),
      optionKeyword_(optionKeyword),
      optionTranslation_(optionTranslation),
      value_(value),
      valueTranslation_(valueTranslation),
      valueKind_(valueKind)
{
}

APPDStatement::~APPDStatement() = default;

void APPDStatement::SetMainKeyword(AQVString const& keyword)
{
    mainKeyword_ = keyword;
    // An empty text_ is what makes ToString build the line again, so each setter has to clear it
    // or the old line would be returned.
    text_.Clear();
}

void APPDStatement::SetOptionKeyword(AQVString const& keyword)
{
    optionKeyword_ = keyword;
    text_.Clear();
}

void APPDStatement::SetOptionTranslation(AQVString const& translation)
{
    optionTranslation_ = translation;
    text_.Clear();
}

void APPDStatement::SetValue(AQVString const& value)
{
    value_ = value;
    text_.Clear();
}

void APPDStatement::SetValueTranslation(AQVString const& translation)
{
    valueTranslation_ = translation;
    text_.Clear();
}

void APPDStatement::SetValueKind(std::int32_t kind)
{
    valueKind_ = kind;
    text_.Clear();
}

// Works on the UTF-8 bytes, not on characters, and accepts an empty text. A null forbidden list
// forbids nothing beyond the two limits.
bool APPDStatement::CheckCharacters(AQVString const& text, unsigned char minimum, unsigned char maximum,
                                    char const* forbidden)
{
    for (unsigned char c : UTF8Text(text)) {
        // Tab, line breaks and space pass whatever the minimum is. With the minimum of 33 used for
        // keywords, a space is therefore refused only because the forbidden list names it.
        if (c < minimum && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            return false;
        // An e with acute accent is the bytes 0xC3 0xA9, so it fails a maximum of 126 and passes
        // one of 255.
        if (c > maximum)
            return false;
        // strchr also finds the terminating zero of the list, so a zero byte must not be looked
        // up.
        if (c != 0 && forbidden != nullptr && std::strchr(forbidden, c) != nullptr)
            return false;
    }
    return true;
}

// The line is built once and kept until a setter clears it, but Check runs on every call. A
// failing statement thus gives an empty string and reports its problems each time.
AQVString APPDStatement::ToString()
{
    if (text_.IsEmpty()) {
        std::string text;
        if (!mainKeyword_.IsEmpty())
            text += "*" + UTF8Text(mainKeyword_);
        if (!optionKeyword_.IsEmpty())
            text += " " + UTF8Text(optionKeyword_);
        if (!optionTranslation_.IsEmpty())
            text += "/" + EscapeAngleBrackets(UTF8Text(optionTranslation_));
        std::string value = UTF8Text(value_);
        // These two kinds write their quotes even around an empty value; the other kinds leave out
        // the colon when the value is empty.
        if (valueKind_ == kInvocationValue || valueKind_ == kQuotedValue) {
            text += ": \"";
            if (valueKind_ == kQuotedValue)
                value = EscapeAngleBrackets(value);
            // The closing quote joins the value before the length is measured, so it counts toward
            // the 255. After a start such as *Foo: " of 7 bytes, a value of 248 bytes with its
            // quote still fits and one of 249 is folded.
            value += "\"";
            // A value that brings its own line breaks keeps them and is not folded; Check still
            // measures each of its lines.
            bool lineBreak = value.find_first_of("\n\r") != std::string::npos;
            if (!lineBreak && text.size() + value.size() > 255)
                value = FoldQuotedValue(value, text.size());
            // The search is repeated because folding may have changed the value. *End comes after
            // the closing quote, on a line of its own.
            if (value.find_first_of("\n\r") != std::string::npos)
                value += "\n*End";
            text += value;
        } else if (valueKind_ == kSymbolValue) {
            if (!value.empty())
                text += ": ^" + value;
        } else if (!value.empty()) {
            text += ": " + value;
        }
        if (!valueTranslation_.IsEmpty())
            text += "/" + EscapeAngleBrackets(UTF8Text(valueTranslation_));
        text_ = AQVString(text.c_str());
    }
    // Check measures the lines of text_, so the text must be stored before this call.
    return Check() ? text_ : AQVString();
}

// Every check runs, in order, and reports its own failure.
bool APPDStatement::Check() const
{
    // The messages are gathered so that one call makes a single report holding all the failures.
    std::string messages;
    bool valid = true;
    auto fail = [&](std::string const& message) {
        messages += message;
        valid = false;
    };
    char const* const kKeywordForbidden = ":/\t\n\r ";
    // libcups reads a main keyword up to the first blank, colon or slash; a
    // double quote in it is the sign of a quoted value run over its lines.
    char const* const kMainKeywordForbidden = ":/\t\n\r \"";

    // An empty keyword passes the length and character checks below, so it needs this one.
    if (mainKeyword_.IsEmpty())
        fail("Missing  main keyword...\n");
    if (mainKeyword_.GetLength() > 40)
        fail(Quoted("Main keyword is longer then the maximum allowed (40 characters):", mainKeyword_));
    if (!CheckCharacters(mainKeyword_, 33, 126, kMainKeywordForbidden))
        fail(Quoted("Main keyword contains invalid characters:", mainKeyword_));
    if (optionKeyword_.GetLength() > 40)
        fail(Quoted("Option keyword is longer then the maximum allowed (40 characters):", optionKeyword_));
    if (!CheckCharacters(optionKeyword_, 33, 126, kKeywordForbidden))
        fail(Quoted("Option keyword contains invalid characters:", optionKeyword_));
    if (optionTranslation_.GetLength() > 80)
        fail(Quoted("Translation string is longer then the maximum allowed (80 characters):", optionTranslation_));
    // The colon is forbidden here because it ends the translation and begins the value. The
    // value's own translation comes after that colon and may contain one.
    if (!CheckCharacters(optionTranslation_, 32, 255, "\n\r:"))
        fail(Quoted("Translation keyword contains invalid characters:", optionTranslation_));
    // libcups skips the blanks after the colon before it looks at the value's
    // first character: a quote or caret after leading blanks begins a quoted
    // or symbol value as surely as one at the start.
    std::string const valueText = UTF8Text(value_);
    std::size_t const valueStart = valueText.find_first_not_of(" \t");
    // valueStart is npos for an empty or blank value, and the test for it must come before the
    // indexing.
    if (valueKind_ == kStringValue && valueStart != std::string::npos &&
        (valueText[valueStart] == '^' || valueText[valueStart] == '"')) {
        std::string first = valueText.substr(valueStart, 1);
        fail("String value:\"" + valueText + "\" begins with invalid character:'" + first + "'\n");
    }
    ValueRule rule = RuleForKind(valueKind_);
    if (!CheckCharacters(value_, 32, rule.maximum, rule.forbidden) || !ReadsBackUnquoted(value_, valueKind_))
        fail(Quoted("Value contains invalid characters:", value_));
    if (valueTranslation_.GetLength() > 80)
        fail(Quoted("Translation string is longer then the maximum allowed (80 characters):", valueTranslation_));
    if (!CheckCharacters(valueTranslation_, 32, 255, "\n\r"))
        fail(Quoted("Translation keyword contains invalid characters:", valueTranslation_));
    if (!optionTranslation_.IsEmpty() && optionKeyword_.IsEmpty())
        fail("Option keyword is absent for translation string:" + UTF8Text(optionTranslation_) + "\n");
    // Without a value there is no colon for most kinds, and the translation would attach to the
    // keywords.
    if (!valueTranslation_.IsEmpty() && value_.IsEmpty())
        fail("Value is empty for value translation string:" + UTF8Text(valueTranslation_) + "\n");
    if (valueKind_ == kSymbolValue && !valueTranslation_.IsEmpty())
        fail("Symbol value:" + UTF8Text(value_) + " cannot have translation string:" + UTF8Text(valueTranslation_) +
             "\n");
    // text_ is empty until ToString has built it; a direct call after a setter then finds no line
    // to measure.
    std::string text = UTF8Text(text_);
    // Splits at line feeds and leaves them out of the length: for "ab\ncd" it measures 0 to 2 and
    // then 3 to 5. A final line feed leaves one last line of length 0.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (length > 255) {
            fail("Line longer then the maximum allowed: 255 characters in statement:\n" + text + "\n");
            // The message already holds the whole statement, so one long line is enough to report.
            break;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!messages.empty())
        ReportPPDProblem(messages);
    return valid;
}

}  // namespace PPDGeneration
