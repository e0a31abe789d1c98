// Option entities: named, typed wrappers of Core Foundation values. A
// container holds its children's values in its own CF array or dictionary;
// a child wrapper made by GetChild shares a container value with its parent.
#ifndef FRONTEND_AOPTION_H
#define FRONTEND_AOPTION_H

#include <frontend/INamedEntity.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>

#include <string>
#include <utility>
#include <vector>

class AOption : public INamedEntity {
public:
    // A new entity (count 1) of a leaf type or a plain container; null when
    // memory runs out. AQVBadParameterException "Invalid object type" for a
    // type outside 0-4.
    static INamedEntity* Create(CFStringRef name, int type);

    CFStringRef GetName() const override { return name_.GetCFString(); }
    int GetType() const override { return type_; }
    CFTypeRef GetValue() const override { return value_; }
    CFStringRef GetStringValue() override;
    CFNumberRef GetNumberValue() override;
    CFBooleanRef GetBooleanValue() override;
    CFArrayRef GetArrayValue() override;
    CFDictionaryRef GetDictionaryValue() override;
    void RemoveChild(INamedEntity* child) override;
    void AddChild(INamedEntity* child) override;
    INamedEntity* GetChild(CFStringRef name) override;
    void Decode(IEntityDecoder& decoder, INamedEntity* parent) override;
    ~AOption() override;

    virtual INamedEntity* CreateChild(CFStringRef name, int type);
    virtual void ProvideArray();
    virtual void ProvideDictionary();
    void SetValue(CFTypeRef value) { SetValue(value, true); }
    // Without `retain` the entity takes over the caller's reference.
    virtual void SetValue(CFTypeRef value, bool retain);

protected:
    AOption(CFStringRef name, int type);

    trvutils::AQVString name_;
    int type_;
    CFTypeRef value_ = nullptr;
};

class AOptionString : public AOption {
public:
    AOptionString(CFStringRef name, int type) : AOption(name, type) {}
    void Decode(IEntityDecoder& decoder, INamedEntity* parent) override;
};

class AOptionNumber : public AOption {
public:
    AOptionNumber(CFStringRef name, int type) : AOption(name, type) {}
    void Decode(IEntityDecoder& decoder, INamedEntity* parent) override;
};

class AOptionBoolean : public AOption {
public:
    AOptionBoolean(CFStringRef name, int type) : AOption(name, type) {}
    void Decode(IEntityDecoder& decoder, INamedEntity* parent) override;
};

// A container that can hold no children (what AOption::Create makes for
// types 3 and 4).
class AOptionContainer : public AOption {
public:
    AOptionContainer(CFStringRef name, int type) : AOption(name, type) {}
    // Reads one path step: a key and its type, then the child's own step.
    void Decode(IEntityDecoder& decoder, INamedEntity* parent) override;
    INamedEntity* CreateChild(CFStringRef name, int type) override;
    virtual void DecodeChild(IEntityDecoder& decoder, CFStringRef key, int type);
};

class AOptionCFContainer : public AOptionContainer {
public:
    AOptionCFContainer(CFStringRef name, int type) : AOptionContainer(name, type) {}
    // A CF array entity for 3, a CF dictionary entity for 4.
    INamedEntity* CreateChild(CFStringRef name, int type) override;
    void ProvideArray() override;
    void ProvideDictionary() override;

protected:
    // A new wrapper around a stored value, typed by the value.
    INamedEntity* Wrap(CFStringRef name, CFTypeRef value);
};

// Children are named by their index; a gap is padded with kCFNull.
class AOptionCFArray : public AOptionCFContainer {
public:
    // The most elements an array takes: a larger or negative index is
    // refused ("Invalid array index").
    static constexpr long kMaxIndex = 1024;

    AOptionCFArray(CFStringRef name, int type) : AOptionCFContainer(name, type) {}
    void RemoveChild(INamedEntity* child) override;
    void AddChild(INamedEntity* child) override;
    INamedEntity* GetChild(CFStringRef name) override;
};

// Keys compare without regard to case.
class AOptionCFDictionary : public AOptionCFContainer {
public:
    AOptionCFDictionary(CFStringRef name, int type) : AOptionCFContainer(name, type) {}
    void RemoveChild(INamedEntity* child) override;
    void AddChild(INamedEntity* child) override;
    INamedEntity* GetChild(CFStringRef name) override;
};

// The root: holds a whole CUPS option string and decodes every option into
// itself the first time its dictionary is asked for. An option that fails
// is dropped; the others still decode.
class AOptionJobDictionary : public AOptionCFDictionary {
public:
    // Null for an empty option text.
    static INamedEntity* Create(trvutils::AQVString const& optionText);

    explicit AOptionJobDictionary(trvutils::AQVString const& optionText);
    void ProvideDictionary() override;

    trvutils::AQVString const& GetOptionText() const { return optionText_; }
    // The options dropped while decoding, each with its error message, in
    // the order they were read.
    std::vector<std::pair<std::string, std::string>> const& GetDroppedOptions() const { return dropped_; }

private:
    trvutils::AQVString optionText_;
    std::vector<std::pair<std::string, std::string>> dropped_;
};

// The empty mutable dictionary with case-insensitive string keys that
// dictionary entities make.
CFMutableDictionaryRef CreateCaseInsensitiveDictionary();

#endif
