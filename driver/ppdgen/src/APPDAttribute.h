// The attribute class; APPDIPPReason-like attributes with their own texts
// derive from it.
#ifndef PPDGEN_APPDATTRIBUTE_H
#define PPDGEN_APPDATTRIBUTE_H

#include <ppdgen/IPPDAttribute.h>

#include "APPDObjectBases.h"

namespace PPDGeneration {

// The comment and translation interfaces are bases of the attribute and not separate objects, so
// what GetCommentable and GetLocalizable return lives and dies with the attribute itself.
class APPDAttribute : public IPPDAttribute, public APPDCommentable, public APPDLocalizable {
public:
    APPDAttribute(AQVString const& name, AQVString const& spec, AQVString const& userText, AQVString const& value,
                  std::int32_t valueKind, AQVString const& comment);
    APPDAttribute(APPDAttribute const& other);

    IPPDAttribute* Clone() override;
    IPPDCommentable* GetCommentable() override;
    IPPDLocalizable* GetLocalizable() override;
    AQVString ToString() override;

    AQVString GetName() const override { return name_; }
    // Changes this object alone. A table that filed the attribute under its old name is not told,
    // so the holder must refile it.
    void SetName(AQVString const& name) override { name_ = name; }
    AQVString GetSpec() const override { return spec_; }
    void SetSpec(AQVString const& spec) override { spec_ = spec; }
    AQVString GetUserText() const override { return userText_; }
    // Not a plain setter like its neighbours: it also drops the translations.
    void SetUserText(AQVString const& text) override;
    AQVString GetValue() const override { return value_; }
    void SetValue(AQVString const& value) override { value_ = value; }
    std::int32_t GetValueKind() const override { return valueKind_; }
    void SetValueKind(std::int32_t kind) override { valueKind_ = kind; }
    IPPD* GetDocument() const override { return document_; }
    // Stored without a Retain. Whoever holds the attribute must reset the pointer before the
    // document goes away.
    void SetDocument(IPPD* document) override { document_ = document; }
    bool IsEqual(IPPDAttribute const* other) const override;
    bool IsNotEqual(IPPDAttribute const* other) const override { return !IsEqual(other); }

    void GetLocalizableTexts(StringList& texts) override;
    IPPDLocalizer* GetLocalizer() override;

private:
    AQVString name_;
    AQVString spec_;
    AQVString userText_;
    AQVString value_;
    // Has no default here, so each constructor has to set it.
    std::int32_t valueKind_;
    IPPD* document_ = nullptr;
};

}  // namespace PPDGeneration

#endif
