// A UI option (*OpenUI ... *CloseUI with its order dependency, default and
// choices) and a group of options and sub-groups (*OpenGroup ... or
// *OpenSubGroup ...; the group "General" is written without framing).
#ifndef PPDGEN_IPPDOPTION_H
#define PPDGEN_IPPDOPTION_H

#include <ppdgen/IPPDChoice.h>
#include <ppdgen/IPPDObject.h>
#include <ppdgen/PPDLibcups.h>

#include <cstdint>
#include <vector>

namespace PPDGeneration {

class IPPD;
class IPPDGroup;
class IPPDOption;

using ChoiceList = std::vector<IPPDChoice*>;  // one reference per element
using OptionList = std::vector<IPPDOption*>;
using GroupList = std::vector<IPPDGroup*>;

// UI types: 0 "Boolean", 1 "PickOne", 2 "PickMany". An option of another
// type writes nothing and says so on standard error.
enum EPPDUIType : std::int32_t { kUIBoolean = 0, kUIPickOne = 1, kUIPickMany = 2 };

class IPPDOption : public IPPDObject {
public:
    // The choices are added as copies.
    static IPPDOption* Create(AQVString const& keyword, AQVString const& userText, AQVString const& defaultChoice,
                              std::int32_t uiType, ChoiceList const& choices, AQVString const& comment);
    static IPPDOption* Create(ppd_option_s const* option);

    IPPDOption* Clone() override = 0;

    virtual AQVString GetKeyword() const = 0;
    virtual void SetKeyword(AQVString const& keyword) = 0;
    virtual AQVString GetUserText() const = 0;
    virtual void SetUserText(AQVString const& text) = 0;  // also clears the translations
    // The stored default, else the first choice's keyword, else empty.
    virtual AQVString GetDefaultChoice() const = 0;
    virtual void SetDefaultChoice(AQVString const& keyword) = 0;
    virtual std::int32_t GetUIType() const = 0;
    virtual void SetUIType(std::int32_t type) = 0;
    virtual ChoiceList const& GetChoices() const = 0;
    // Replaces a choice of the same keyword and appends (a copy of) the
    // choice; answers the stored choice, or null.
    virtual IPPDChoice* AddChoice(IPPDChoice* choice, bool copy) = 0;
    virtual void RemoveChoice(IPPDChoice* choice) = 0;
    virtual void RemoveChoice(AQVString const& keyword) = 0;
    virtual IPPDChoice* FindChoice(AQVString const& keyword) const = 0;
    virtual IPPDGroup* GetGroup() const = 0;
    virtual void SetGroup(IPPDGroup* group) = 0;
    virtual bool IsEqual(IPPDOption const* other) const = 0;
    virtual bool IsNotEqual(IPPDOption const* other) const = 0;
};

class IPPDGroup : public IPPDObject {
public:
    // Options and sub-groups are added as copies.
    static IPPDGroup* Create(AQVString const& name, AQVString const& userText, OptionList const& options,
                             GroupList const& subGroups, AQVString const& comment);
    static IPPDGroup* Create(ppd_group_s const* group);

    IPPDGroup* Clone() override = 0;

    virtual AQVString GetName() const = 0;
    virtual void SetName(AQVString const& name) = 0;
    virtual AQVString GetUserText() const = 0;
    virtual void SetUserText(AQVString const& text) = 0;  // also clears the translations
    virtual OptionList const& GetOptions() const = 0;
    virtual IPPDOption* AddOption(IPPDOption* option, bool copy) = 0;
    virtual void RemoveOption(IPPDOption* option) = 0;
    virtual void RemoveOption(AQVString const& keyword) = 0;
    virtual IPPDOption* FindOption(AQVString const& keyword) const = 0;
    virtual GroupList const& GetSubGroups() const = 0;
    virtual IPPDGroup* AddSubGroup(IPPDGroup* group, bool copy) = 0;
    virtual void RemoveSubGroup(IPPDGroup* group) = 0;
    virtual void RemoveSubGroup(AQVString const& name) = 0;
    virtual IPPDGroup* FindSubGroup(AQVString const& name) const = 0;
    virtual bool IsSubGroup() const = 0;
    virtual void SetSubGroup(bool subGroup) = 0;
    virtual IPPD* GetDocument() const = 0;
    // Also sets the document of the sub-groups of a top-level group.
    virtual void SetDocument(IPPD* document) = 0;
    virtual bool IsEqual(IPPDGroup const* other) const = 0;
    virtual bool IsNotEqual(IPPDGroup const* other) const = 0;
};

}  // namespace PPDGeneration

#endif
