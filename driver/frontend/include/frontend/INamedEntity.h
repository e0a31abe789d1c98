// The typed option entities read from CUPS option names: the entity
// interface, the encoder and decoder interfaces and the table of entity
// types with their one-letter markers ("..s.", "..n.", "..b.", "..a.",
// "..d.").
#ifndef FRONTEND_INAMEDENTITY_H
#define FRONTEND_INAMEDENTITY_H

#include <CoreFoundation/CoreFoundation.h>

enum EEntityType {
    entString = 0,
    entNumber = 1,
    entBoolean = 2,
    entArray = 3,
    entDictionary = 4,
};

struct OptionTypeInfo {
    int type;
    int letter;
    bool container;
    CFStringRef marker;
};

// The row of a type or of a type letter, or null.
OptionTypeInfo const* GetOptionTypeInfo(int type);
OptionTypeInfo const* GetOptionTypeInfoByLetter(int letter);

class IEntityEncoder;
class IEntityDecoder;

class INamedEntity {
public:
    virtual CFStringRef GetName() const = 0;
    virtual int GetType() const = 0;
    virtual CFTypeRef GetValue() const = 0;
    virtual CFStringRef GetStringValue() = 0;
    virtual CFNumberRef GetNumberValue() = 0;
    virtual CFBooleanRef GetBooleanValue() = 0;
    virtual CFArrayRef GetArrayValue() = 0;
    virtual CFDictionaryRef GetDictionaryValue() = 0;
    virtual void RemoveChild(INamedEntity* child) = 0;
    virtual void AddChild(INamedEntity* child) = 0;
    // A new wrapper (count 1) around the stored value, or null.
    virtual INamedEntity* GetChild(CFStringRef name) = 0;
    // Reads one path step (containers) or the value (leaves).
    virtual void Decode(IEntityDecoder& decoder, INamedEntity* parent) = 0;
    virtual ~INamedEntity() = default;
    virtual long Retain() = 0;
    virtual long Release() = 0;
};

class IEntityEncoder {
public:
    virtual void EncodeKey(CFStringRef key) = 0;
    virtual void EncodeType(int type) = 0;
    virtual void EncodeString(CFStringRef value) = 0;
    virtual void EncodeNumber(CFNumberRef value) = 0;
    virtual void EncodeBoolean(CFBooleanRef value) = 0;
    virtual ~IEntityEncoder() = default;
};

class IEntityDecoder {
public:
    // New references, owned by the caller.
    virtual CFStringRef DecodeKey() = 0;
    virtual int DecodeType() = 0;
    virtual CFStringRef DecodeString() = 0;
    virtual CFNumberRef DecodeNumber() = 0;
    // A constant; not to be released.
    virtual CFBooleanRef DecodeBoolean() = 0;
    virtual ~IEntityDecoder() = default;
};

#endif
