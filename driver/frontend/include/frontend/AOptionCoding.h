// Reading and writing the typed option-name syntax: AOptionDecoder walks one
// CUPS option (name, value); AToStringOptionEncoder writes CUPS option text
// (Key..n.=12, noFlag..b., Key=text), options separated by one blank.
#ifndef FRONTEND_AOPTIONCODING_H
#define FRONTEND_AOPTIONCODING_H

#include <frontend/INamedEntity.h>

#include <string>

class AOptionDecoder : public IEntityDecoder {
public:
    // The most containers one option name may open ("Invalid option
    // syntax: nested too deeply" beyond).
    static constexpr int kMaxDepth = 32;

    AOptionDecoder(char const* name, char const* value);

    CFStringRef DecodeKey() override;
    int DecodeType() override;
    CFStringRef DecodeString() override;
    CFNumberRef DecodeNumber() override;
    CFBooleanRef DecodeBoolean() override;

    virtual int GetDefaultType() const { return entString; }

private:
    enum class Cursor { InName, AtValue, Done };

    void RequireName() const;
    void RequireValue() const;

    std::string name_;
    std::string value_;
    Cursor cursor_ = Cursor::InName;
    std::size_t position_ = 0;  // in the name
    int depth_ = 0;             // containers opened so far
};

class AOptionEncoder : public IEntityEncoder {
public:
    void EncodeKey(CFStringRef key) override;
    void EncodeType(int type) override;
    void EncodeString(CFStringRef value) override;
    void EncodeNumber(CFNumberRef value) override;
    void EncodeBoolean(CFBooleanRef value) override;

    virtual void BeginOption() {}
    virtual void EndOption() {}
    virtual void AppendString(CFStringRef) {}
    virtual void AppendCString(char const*) {}
};

class AToStringOptionEncoder : public AOptionEncoder {
public:
    // Appends to `initial` (retained) when given.
    explicit AToStringOptionEncoder(CFMutableStringRef initial = nullptr);
    ~AToStringOptionEncoder() override;
    AToStringOptionEncoder(AToStringOptionEncoder const&) = delete;
    AToStringOptionEncoder& operator=(AToStringOptionEncoder const&) = delete;

    void EncodeBoolean(CFBooleanRef value) override;
    void BeginOption() override;
    void AppendString(CFStringRef text) override;
    void AppendCString(char const* text) override;

    // The text (borrowed), made empty on first use.
    CFMutableStringRef GetResult();
    // The text; the caller owns the reference and the encoder has none.
    CFMutableStringRef TakeResult();

private:
    CFMutableStringRef Text();

    CFMutableStringRef text_ = nullptr;
    CFIndex optionStart_ = 0;
};

#endif
