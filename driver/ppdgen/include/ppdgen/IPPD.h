// The PPD document: attributes in the order their keywords first arrived,
// groups with options and choices, paper sizes and constraints, written as a
// whole PPD file by ToString. A document can be read from a PPD opened by
// libcups, normalised to the shape the generators produce.
#ifndef PPDGEN_IPPD_H
#define PPDGEN_IPPD_H

#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDConstraint.h>
#include <ppdgen/IPPDLocalizer.h>
#include <ppdgen/IPPDObject.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPaperSize.h>
#include <ppdgen/PPDLibcups.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PPDGeneration {

using AttributeList = std::vector<IPPDAttribute*>;  // not retained
using ConstraintList = std::vector<IPPDConstraint*>;
using PaperSizeList = std::vector<IPPDPaperSize*>;

class IPPD : public IPPDObject {
public:
    // An empty document without localizer; null on failure.
    static IPPD* Create();
    // A document read from an opened PPD; null for null.
    static IPPD* Create(ppd_file_s* ppd);
    // Opens the file (plain or gzip) with OpenPPDFile and reads it; null,
    // with one message naming the file, the line and the reason, when
    // libcups refuses it.
    static IPPD* Create(AQVString const& path);

    IPPD* Clone() override = 0;

    // Stores the attribute (or its clone); answers the stored one or null.
    virtual IPPDAttribute* AddAttribute(IPPDAttribute* attribute, bool clone) = 0;
    virtual IPPDAttribute* AddAttribute(AQVString const& name, AQVString const& value, AQVString const& spec,
                                        AQVString const& userText, std::int32_t valueKind,
                                        AQVString const& comment) = 0;
    // The attributes of the keyword with that spec (all of them for null).
    virtual void GetAttributes(AQVString const& name, AQVString const* spec, AttributeList& attributes) = 0;
    virtual AQVString GetAttributeValue(AQVString const& name, AQVString const* spec) = 0;
    virtual void RemoveAttributes(AQVString const& name, AQVString const* spec) = 0;

    virtual ConstraintList const& GetConstraints() const = 0;
    // A constraint equal to a held one is not added; the held one is answered.
    virtual IPPDConstraint* AddConstraint(IPPDConstraint* constraint, bool clone) = 0;
    virtual void RemoveConstraint(IPPDConstraint* constraint) = 0;
    virtual void RemoveConstraints(AQVString const& option) = 0;
    virtual void FindConstraints(AQVString const& option, AQVString const& choice, ConstraintList& found) = 0;

    virtual PaperSizeList const& GetPaperSizes() const = 0;
    // Replaces a paper size of the same name; the new one goes last.
    virtual IPPDPaperSize* AddPaperSize(IPPDPaperSize* size, bool clone) = 0;
    virtual void RemovePaperSize(IPPDPaperSize* size) = 0;
    virtual void RemovePaperSize(AQVString const& name) = 0;
    virtual IPPDPaperSize* FindPaperSize(AQVString const& name) const = 0;

    virtual GroupList const& GetGroups() const = 0;
    virtual IPPDGroup* AddGroup(IPPDGroup* group, bool clone) = 0;
    virtual void RemoveGroup(IPPDGroup* group) = 0;
    virtual void RemoveGroup(AQVString const& name) = 0;  // empty: "General"
    virtual IPPDGroup* FindGroup(AQVString const& name) const = 0;
    // An option held directly by a group (not in a sub-group), or null.
    virtual IPPDOption* FindOption(AQVString const& keyword) const = 0;

    virtual IPPDLocalizer* GetLocalizer() const = 0;
    virtual void SetLocalizer(IPPDLocalizer* localizer) = 0;
    // The value of the first "LanguageVersion" attribute.
    virtual AQVString GetLanguageVersion() = 0;
    // The language codes of the first "cupsLanguages" attribute, split at
    // blanks; pieces that are no language code are left out.
    virtual void GetLanguages(StringList& languages) = 0;

    virtual bool IsEqual(IPPD const* other) const = 0;
    virtual bool IsNotEqual(IPPD const* other) const = 0;
};

// Opens a PPD (plain or gzip-compressed) with libcups keeping the
// translation lines of every language; the caller closes it with
// ppdClose. Null on failure, with the reason in `why` when given.
ppd_file_s* OpenPPDFile(char const* path, std::string* why = nullptr);

}  // namespace PPDGeneration

#endif
