// The generic generators: one attribute, one option or one constraint from a
// list entry. Every value they take from the entry is read through a virtual
// operation, so the specific generators replace only what differs.
#ifndef PPDGEN_APPDGENERICGENERATORS_H
#define PPDGEN_APPDGENERICGENERATORS_H

#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDObjectGenerator.h>

#include <trvutils/AArray.h>
#include <trvutils/ASharedObject.h>

#include <cstdint>

namespace PPDGeneration {

// Only pointers to these types appear below, so the declarations are enough; a source file that
// uses their members includes the full headers.
class IPPD;
class IPPDAttribute;
class IPPDChoice;
class IPPDGroup;
class IPPDOption;

// The creator every generator class registers.
template <class T>
IPPDObjectGenerator* MakeGenerator()
{
    // No arguments are passed, so T must be constructible without any. A constructor has no entry
    // or context to read from yet; that work belongs in IsApplicable or Generate.
    return ASharedObject<T>::Create();
}

// Entry reads: a missing key gives the default.
AQVString EntryString(trvutils::ADictionary const& entry, char const* key, char const* fallback = "");
// Returns the full 64-bit number; narrowing is left to the caller.
std::int64_t EntryInteger(trvutils::ADictionary const& entry, char const* key, std::int64_t fallback);
bool EntryBool(trvutils::ADictionary const& entry, char const* key, bool fallback);

// Writes one attribute. Generate collects the six values through the Compute methods and hands
// them to WriteAttribute, so an override can change a single value or the way the attribute is
// stored.
class APPDGenericAttributesGenerator : public APPDObjectGenerator {
public:
    bool Generate() override;
    // There is no condition on an attribute: each entry in the list is written unless a subclass
    // decides otherwise.
    bool IsApplicable() override { return true; }
    virtual AQVString ComputeName();
    virtual AQVString ComputeSpec();
    virtual AQVString ComputeUserText();
    virtual AQVString ComputeValue();
    virtual AQVString ComputeComment();
    virtual int ComputeValueKind();
    virtual bool WriteAttribute(AQVString const& name, AQVString const& value, AQVString const& spec,
                                AQVString const& userText, int valueKind, AQVString const& comment);
    // Keeps the given object (not copied).
    virtual bool WriteAttributeObject(IPPDAttribute* attribute);
};

// Writes one option with its choices and default. The virtual methods call each other, so an
// override reaches further than its own name: changing GetSettingName, for example, also changes
// the choice source, the user text, the type and the default.
class APPDGenericOptionGenerator : public APPDObjectGenerator {
public:
    // Where the choices come from: the values of the named setting, the "choices" array of the
    // entry, or an overridden GetChoiceValues.
    enum ChoiceSource { kFromSetting = 0, kFromEntry = 1, kFromSubclass = 2 };

    bool Generate() override;
    bool IsApplicable() override;
    virtual AQVString ComputeGroupName();
    virtual AQVString ComputeOptionKeyword();
    virtual AQVString ComputeOptionUserText();
    virtual int ComputeUIType();
    virtual AQVString ComputeComment();
    virtual AQVString GetSettingName();
    // Borrowed from the setting.
    virtual void GetChoiceValues(SettingValueList& values);
    // Called once per value, with the keyword already adjusted; not used for choices listed in the
    // entry, which bring their own code.
    virtual AQVString GetChoiceCode(IPPDOption* option, IPPDSettingValue* value, AQVString const& keyword);
    virtual int GetChoiceSource();
    virtual std::uint64_t GetMinValueCount();
    virtual void GetChoiceEntries(trvutils::AArray& entries);
    virtual AQVString ComputeDefaultChoice(IPPDOption* option);
    // Changes the keyword in place; the value may be null when a default is not found among the
    // setting's values.
    virtual void AdjustChoiceKeyword(IPPDSettingValue* value, AQVString& keyword);
    virtual IPPDGroup* FindOrAddGroup();
    virtual IPPDOption* CreateOption(IPPDGroup* group);
    virtual bool AddChoices(IPPDOption* option);
    virtual IPPDChoice* AddOptionChoice(IPPDOption* option, AQVString const& keyword, AQVString const& userText,
                                        AQVString const& code, AQVString const& comment);
    // Last step of Generate, after the default is set. Returning false makes the whole entry fail.
    virtual bool FinishOption(IPPDOption* option) { return true; }

protected:
    IPPDSetting* FindSetting();
    bool IsBooleanSetting();
};

// Writes one constraint between two options, or between an option and an attribute. IsApplicable
// and Generate read the names separately, so overrides must give the same answer each time.
class APPDGenericConstraintsGenerator : public APPDObjectGenerator {
public:
    bool Generate() override;
    bool IsApplicable() override;
    virtual AQVString GetFirstOption();
    virtual AQVString GetSecondOption();
    virtual AQVString GetFirstChoice();
    virtual AQVString GetSecondChoice();
    virtual bool IsNonUI();
    virtual AQVString ComputeComment();
    virtual bool WriteConstraint(AQVString const& firstOption, AQVString const& secondOption,
                                 AQVString const& firstChoice, AQVString const& secondChoice, bool nonUI,
                                 AQVString const& comment);
};

}  // namespace PPDGeneration

#endif
