// The document class, shared by its operations, its text and its reader.
#ifndef PPDGEN_APPD_H
#define PPDGEN_APPD_H

#include <ppdgen/IPPD.h>

#include "APPDObjectBases.h"

#include <map>

namespace PPDGeneration {

// Owns the parts of a document as lists of interface pointers and a table of attributes. Several
// getters return const references to these members, so the lists a caller sees are live: an add or
// remove on the document changes a list that is being walked. Take a copy of the list first when a
// loop removes entries.
class APPD : public IPPD, public APPDCommentable {
public:
    APPD() = default;
    ~APPD() override;

    IPPD* Clone() override;
    IPPDCommentable* GetCommentable() override;
    // The class derives from APPDCommentable but not from APPDLocalizable, so there is no
    // translation interface to hand out. Callers that treat all PPD objects alike must test for
    // null.
    IPPDLocalizable* GetLocalizable() override { return nullptr; }
    AQVString ToString() override;

    IPPDAttribute* AddAttribute(IPPDAttribute* attribute, bool clone) override;
    IPPDAttribute* AddAttribute(AQVString const& name, AQVString const& value, AQVString const& spec,
                                AQVString const& userText, std::int32_t valueKind, AQVString const& comment) override;
    void GetAttributes(AQVString const& name, AQVString const* spec, AttributeList& attributes) override;
    AQVString GetAttributeValue(AQVString const& name, AQVString const* spec) override;
    void RemoveAttributes(AQVString const& name, AQVString const* spec) override;

    ConstraintList const& GetConstraints() const override { return constraints_; }
    IPPDConstraint* AddConstraint(IPPDConstraint* constraint, bool clone) override;
    void RemoveConstraint(IPPDConstraint* constraint) override;
    void RemoveConstraints(AQVString const& option) override;
    void FindConstraints(AQVString const& option, AQVString const& choice, ConstraintList& found) override;

    PaperSizeList const& GetPaperSizes() const override { return paperSizes_; }
    IPPDPaperSize* AddPaperSize(IPPDPaperSize* size, bool clone) override;
    void RemovePaperSize(IPPDPaperSize* size) override;
    void RemovePaperSize(AQVString const& name) override;
    IPPDPaperSize* FindPaperSize(AQVString const& name) const override;

    GroupList const& GetGroups() const override { return groups_; }
    IPPDGroup* AddGroup(IPPDGroup* group, bool clone) override;
    void RemoveGroup(IPPDGroup* group) override;
    void RemoveGroup(AQVString const& name) override;
    IPPDGroup* FindGroup(AQVString const& name) const override;
    IPPDOption* FindOption(AQVString const& keyword) const override;

    // Returned without a Retain, and null until SetLocalizer has stored one. Attributes, choices
    // and groups pass this result on from their own GetLocalizer, so the null reaches their
    // callers too.
    IPPDLocalizer* GetLocalizer() const override { return localizer_; }
    void SetLocalizer(IPPDLocalizer* localizer) override;
    AQVString GetLanguageVersion() override;
    void GetLanguages(StringList& languages) override;

    bool IsEqual(IPPD const* other) const override;
    bool IsNotEqual(IPPD const* other) const override { return !IsEqual(other); }

    // Reading: the records of an opened PPD, then the normalisation.
    bool Read(ppd_file_s* ppd);

    using AttributeTable = std::map<AQVString, AttributeList>;  // one reference per element
    // Hands out the mutable table, so changes made here bypass AddAttribute and RemoveAttributes.
    // The map iterates in sorted key order, so any other order of keywords has to come from
    // KeywordOrder.
    AttributeTable& Attributes() { return attributes_; }
    StringList& KeywordOrder() { return keywordOrder_; }

private:
    AQVString PaperDimensionBlock();
    void RebuildSubGroups(ppd_file_s* ppd);
    void DropUnwritableParts();
    void Normalise();
    void NormaliseTranslations();

    // One list per key lets several attributes share a name and differ in their spec.
    AttributeTable attributes_;
    StringList keywordOrder_;
    ConstraintList constraints_;
    PaperSizeList paperSizes_;
    GroupList groups_;
    IPPDLocalizer* localizer_ = nullptr;
};

}  // namespace PPDGeneration

#endif
