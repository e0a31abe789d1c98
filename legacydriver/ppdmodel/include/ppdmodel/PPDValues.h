// The value part of a PPD statement line: everything from the ": " separator
// to the end of the value. A value never writes the line end that closes its
// statement, and writes whatever it holds: only Validate looks at the syntax.
#ifndef PPDMODEL_PPDVALUES_H
#define PPDMODEL_PPDVALUES_H

#include <ppdmodel/IStatusReporter.h>

#include <memory>

namespace PPD {

class ABaseValue {
public:
    virtual ~ABaseValue() = default;
    // Writes ": "; each value class writes its own form after it.
    virtual std::ostream& Write(std::ostream& out) const;
    virtual std::unique_ptr<ABaseValue> Clone() const = 0;
    virtual bool Validate(IStatusReporter& reporter) const = 0;
    virtual bool IsEmpty() const = 0;

protected:
    ABaseValue() = default;
    ABaseValue(ABaseValue const&) = default;
    ABaseValue& operator=(ABaseValue const&) = default;
};

std::ostream& operator<<(std::ostream& out, ABaseValue const& value);

// A translation string: written as "/" and the text when there is one.
class ATranslationSupporter {
public:
    explicit ATranslationSupporter(AQVString const& translation) : translation_(translation) {}

    bool IsTranslationEmpty() const { return translation_.IsEmpty(); }
    AQVString const& GetTranslation() const { return translation_; }
    std::ostream& WriteTranslation(std::ostream& out) const;
    // No rule applies to translations: always true, no message.
    bool ValidateTranslation(IStatusReporter& reporter) const;

private:
    AQVString translation_;
};

// Values that may close a multi-line statement with "*End".
class AEndSupporter {
protected:
    static std::ostream& WriteEnd(std::ostream& out) { return WriteEndMarker(out); }
};

// A plain value, written unchanged, with "/" and its translation when it has one.
class AStringValue : public ABaseValue, public ATranslationSupporter {
public:
    AStringValue(AQVString const& value, AQVString const& translation);
    // A null pointer gives an empty string.
    AStringValue(char const* value, char const* translation);

    std::ostream& Write(std::ostream& out) const override;
    std::unique_ptr<ABaseValue> Clone() const override;
    // Must not start with a double quote or "^".
    bool Validate(IStatusReporter& reporter) const override;
    // The translation does not count.
    bool IsEmpty() const override { return value_.IsEmpty(); }

    AQVString const& GetValue() const { return value_; }

protected:
    void SetValue(AQVString const& value) { value_ = value; }

private:
    AQVString value_;
};

// A value between double quotes; it never has a translation and always passes.
class AQuotedValue : public ABaseValue, public AEndSupporter, public ATranslationSupporter {
public:
    explicit AQuotedValue(AQVString const& value);
    explicit AQuotedValue(char const* value);
    AQuotedValue(AQuotedValue const& other) = default;

    std::ostream& Write(std::ostream& out) const override;
    std::unique_ptr<ABaseValue> Clone() const override;
    bool Validate(IStatusReporter& reporter) const override;
    bool IsEmpty() const override { return value_.IsEmpty(); }

private:
    AQVString value_;
};

// PostScript code between double quotes. A text that holds a line feed is
// followed by a line end and "*End", so that the statement's own line end
// leaves "*End" alone on its line.
class AInvocationValue : public ABaseValue, public AEndSupporter {
public:
    explicit AInvocationValue(AQVString const& text);
    // A null pointer gives an empty text.
    explicit AInvocationValue(char const* text);

    std::ostream& Write(std::ostream& out) const override;
    std::unique_ptr<ABaseValue> Clone() const override;
    // Must not contain a double quote.
    bool Validate(IStatusReporter& reporter) const override;
    bool IsEmpty() const override { return text_.IsEmpty(); }

    AQVString const& GetText() const { return text_; }

protected:
    void SetText(AQVString const& text) { text_ = text; }

private:
    AQVString text_;
};

}  // namespace PPD

#endif
