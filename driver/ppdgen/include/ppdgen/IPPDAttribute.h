// A PPD statement that is not part of a UI option: header statements,
// "cupsFilter", profiles, status and driver keywords, and (in a read PPD)
// the localized lines of other objects.
#ifndef PPDGEN_IPPDATTRIBUTE_H
#define PPDGEN_IPPDATTRIBUTE_H

#include <ppdgen/IPPDObject.h>
#include <ppdgen/PPDLibcups.h>

#include <cstdint>

namespace PPDGeneration {

class IPPD;

class IPPDAttribute : public IPPDObject {
public:
    // A new attribute (count 1), or null.
    static IPPDAttribute* Create(AQVString const& name, AQVString const& spec, AQVString const& userText,
                                 AQVString const& value, std::int32_t valueKind, AQVString const& comment);
    // From a libcups attribute; the value kind comes from the keyword table.
    static IPPDAttribute* Create(ppd_attr_s const* attribute);
    // The value kind an attribute read from a PPD gets for its keyword
    // (kInvocationValue for keywords outside the table).
    static std::int32_t ValueKindForKeyword(AQVString const& keyword);

    IPPDAttribute* Clone() override = 0;

    virtual AQVString GetName() const = 0;
    virtual void SetName(AQVString const& name) = 0;
    virtual AQVString GetSpec() const = 0;
    virtual void SetSpec(AQVString const& spec) = 0;
    virtual AQVString GetUserText() const = 0;
    // Also clears the stored translations.
    virtual void SetUserText(AQVString const& text) = 0;
    virtual AQVString GetValue() const = 0;
    virtual void SetValue(AQVString const& value) = 0;
    virtual std::int32_t GetValueKind() const = 0;
    virtual void SetValueKind(std::int32_t kind) = 0;
    virtual IPPD* GetDocument() const = 0;
    virtual void SetDocument(IPPD* document) = 0;
    // Name, spec, user text and value equal (literally).
    virtual bool IsEqual(IPPDAttribute const* other) const = 0;
    virtual bool IsNotEqual(IPPDAttribute const* other) const = 0;
};

}  // namespace PPDGeneration

#endif
