/*
 * Implements the values that follow a keyword: plain, quoted and invocation texts. Writing starts
 * in the base class with the ": " separator, after which the derived class adds its text, quotes
 * or translation. Validation opens a context named after the value, where there is something to
 * check, so that messages tell which text they concern.
 */
#include <ppdmodel/PPDValues.h>

#include "PPDSyntax.h"

namespace PPD {

namespace {

AQVString Context(char const* prefix, AQVString const& text)
{
    AQVString context(prefix);
    context.Append(text);
    return context;
}

}  // namespace

std::ostream& ABaseValue::Write(std::ostream& out) const
{
    return out << PPDSyntax::Get().separator;
}

std::ostream& operator<<(std::ostream& out, ABaseValue const& value)
{
    return value.Write(out);
}

std::ostream& ATranslationSupporter::WriteTranslation(std::ostream& out) const
{
    // Without a translation the slash is left out as well, so "Letter" is written as ": Letter"
    // and "A4" with a translation as ": A4/A4 sheet".
    if (!translation_.IsEmpty())
        out << PPDSyntax::Get().translationSeparator << translation_;
    return out;
}

bool ATranslationSupporter::ValidateTranslation(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, Context("translation: ", translation_));
    return true;
}

AStringValue::AStringValue(AQVString const& value, AQVString const& translation)
    : ATranslationSupporter(translation), value_(value)
{
}

AStringValue::AStringValue(char const* value, char const* translation)
    : ATranslationSupporter(AQVString(translation)), value_(value)
{
}

std::ostream& AStringValue::Write(std::ostream& out) const
{
    ABaseValue::Write(out) << value_;
    return WriteTranslation(out);
}

std::unique_ptr<ABaseValue> AStringValue::Clone() const
{
    return std::make_unique<AStringValue>(value_, GetTranslation());
}

bool AStringValue::Validate(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, Context("StringValue: ", value_));
    bool valid = ValidateTranslation(reporter);
    // The emptiness test must come first, because it guards the access to the first character.
    if (!value_.IsEmpty() && (value_[0] == '"' || value_[0] == '^')) {
        reporter.AddMessage(AQVString("Can't start from \" or ^ symbol."));
        valid = false;
    }
    return valid;
}

AQuotedValue::AQuotedValue(AQVString const& value) : ATranslationSupporter(AQVString()), value_(value) {}

AQuotedValue::AQuotedValue(char const* value) : ATranslationSupporter(AQVString()), value_(value) {}

std::ostream& AQuotedValue::Write(std::ostream& out) const
{
    PPDSyntax const& syntax = PPDSyntax::Get();
    return ABaseValue::Write(out) << syntax.quote << value_ << syntax.quote;
}

std::unique_ptr<ABaseValue> AQuotedValue::Clone() const
{
    return std::make_unique<AQuotedValue>(*this);
}

bool AQuotedValue::Validate(IStatusReporter&) const
{
    return true;
}

AInvocationValue::AInvocationValue(AQVString const& text) : text_(text) {}

AInvocationValue::AInvocationValue(char const* text) : text_(text) {}

std::ostream& AInvocationValue::Write(std::ostream& out) const
{
    PPDSyntax const& syntax = PPDSyntax::Get();
    ABaseValue::Write(out) << syntax.quote << text_ << syntax.quote;
    // A text with a line feed is closed by the end marker on a line of its own. A carriage return
    // alone does not count.
    if (IsMultiLine(text_))
        WriteEnd(EndLine(out));
    return out;
}

std::unique_ptr<ABaseValue> AInvocationValue::Clone() const
{
    // The copy is a plain AInvocationValue made from the finished text. The builders derived from
    // it do their work in their constructors, so the copy writes the same bytes.
    return std::make_unique<AInvocationValue>(text_);
}

bool AInvocationValue::Validate(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, Context("InvocationValue: ", text_));
    // A double quote inside the text would end the quoted value early when it is written.
    if (text_.Find(static_cast<unsigned short>('"'), 0, true, false) >= 0) {
        reporter.AddMessage(AQVString("Can't contain \""));
        return false;
    }
    return true;
}

}  // namespace PPD
