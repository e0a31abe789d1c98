/*
 * Writes attributes, options and constraints into the PPD document from dictionary entries. The
 * generator first asks IsApplicable and then Generate; both read the entry through small virtual
 * methods, so a subclass can change one value without touching the sequence. For options, the
 * choice source decides most of the path: choices listed in the entry win over the values of a job
 * setting, and values supplied by a subclass come last. Options must be in the document before
 * constraints are tested, since those are checked against it. The classes are registered by name
 * when the program or library is loaded.
 */
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDChoice.h>
#include <ppdgen/IPPDConstraint.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDOption.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <string>

namespace PPDGeneration {

// The fallback stands in only for a missing key. A key that is present with an empty text gives
// the empty text, not the fallback.
AQVString EntryString(trvutils::ADictionary const& entry, char const* key, char const* fallback)
{
    AQVString value(fallback);
    if (entry.ContainsKey(AQVString(key))) {
        // Another type would read as an empty text and write a statement
        // the description did not mean: the entry fails instead.
        void const* found = nullptr;
        entry.GetDataAsCFType(AQVString(key), &found);
        if (found == nullptr || CFGetTypeID(found) != CFStringGetTypeID()) {
            throw trvutils::AQVBadParameterException(
                (std::string("The entry's \"") + key + "\" is not a text").c_str());
        }
        entry.GetData(AQVString(key), &value);
    }
    return value;
}

// A missing key leaves the fallback in place. Callers that need an int do their own range check on
// the 64-bit result.
std::int64_t EntryInteger(trvutils::ADictionary const& entry, char const* key, std::int64_t fallback)
{
    long long value = fallback;
    if (entry.ContainsKey(AQVString(key))) {
        entry.GetData(AQVString(key), &value);
    }
    return value;
}

bool EntryBool(trvutils::ADictionary const& entry, char const* key, bool fallback)
{
    bool value = fallback;
    if (entry.ContainsKey(AQVString(key))) {
        value = entry.GetData(AQVString(key), &value);
    }
    return value;
}

// Attributes -----------------------------------------------------------------

bool APPDGenericAttributesGenerator::Generate()
{
    // All values are read before the first write, so an entry with a value of the wrong type
    // throws while the document is still unchanged.
    AQVString const comment = ComputeComment();
    int const valueKind = ComputeValueKind();
    AQVString const userText = ComputeUserText();
    AQVString const spec = ComputeSpec();
    AQVString const value = ComputeValue();
    AQVString const name = ComputeName();
    return WriteAttribute(name, value, spec, userText, valueKind, comment);
}

AQVString APPDGenericAttributesGenerator::ComputeName()
{
    return EntryString(GetEntry(), "name");
}
AQVString APPDGenericAttributesGenerator::ComputeSpec()
{
    return EntryString(GetEntry(), "spec");
}
AQVString APPDGenericAttributesGenerator::ComputeUserText()
{
    return EntryString(GetEntry(), "translation");
}
AQVString APPDGenericAttributesGenerator::ComputeValue()
{
    return EntryString(GetEntry(), "value");
}
AQVString APPDGenericAttributesGenerator::ComputeComment()
{
    return EntryString(GetEntry(), "comment");
}

int APPDGenericAttributesGenerator::ComputeValueKind()
{
    // The kind is 1 unless the entry says otherwise. A number that does not fit an int becomes -1
    // instead of being cut: 4294967297 would otherwise turn into 1 and pass for the default.
    std::int64_t const kind = EntryInteger(GetEntry(), "value-type", 1);
    return kind < INT32_MIN || kind > INT32_MAX ? -1 : static_cast<int>(kind);
}

bool APPDGenericAttributesGenerator::WriteAttribute(AQVString const& name, AQVString const& value,
                                                    AQVString const& spec, AQVString const& userText, int valueKind,
                                                    AQVString const& comment)
{
    // A null result from the document is the only failure reported here.
    return GetContext()->GetPPD()->AddAttribute(name, value, spec, userText, valueKind, comment) != nullptr;
}

bool APPDGenericAttributesGenerator::WriteAttributeObject(IPPDAttribute* attribute)
{
    return GetContext()->GetPPD()->AddAttribute(attribute, false) != nullptr;
}

// Options --------------------------------------------------------------------

IPPDSetting* APPDGenericOptionGenerator::FindSetting()
{
    // Null has three causes: no job settings, an entry without a setting name, or a setting the
    // job settings do not know. Callers treat them alike.
    IPPDJobSettingsInfo* settings = GetContext()->GetJobSettingsInfo();
    AQVString const name = GetSettingName();
    return settings != nullptr && !name.IsEmpty() ? settings->GetSetting(name) : nullptr;
}

bool APPDGenericOptionGenerator::IsBooleanSetting()
{
    IPPDSetting* setting = FindSetting();
    return setting != nullptr && setting->IsBoolean();
}

// An empty "choices" array counts as none, so the setting, if the entry names one, is used then.
// Without choices or a setting name, the values have to come from a subclass that overrides
// GetChoiceValues.
int APPDGenericOptionGenerator::GetChoiceSource()
{
    trvutils::AArray choices;
    GetChoiceEntries(choices);
    if (choices.GetCount() > 0) {
        return kFromEntry;
    }
    return GetSettingName().IsEmpty() ? kFromSubclass : kFromSetting;
}

void APPDGenericOptionGenerator::GetChoiceEntries(trvutils::AArray& entries)
{
    if (GetEntry().ContainsKey(AQVString("choices"))) {
        GetEntry().GetData(AQVString("choices"), &entries);
    }
}

void APPDGenericOptionGenerator::GetChoiceValues(SettingValueList& values)
{
    // Cleared first, so that a missing setting gives an empty list and not the caller's old
    // contents.
    values.clear();
    if (IPPDSetting* setting = FindSetting()) {
        values = setting->GetValues();
    }
}

std::uint64_t APPDGenericOptionGenerator::GetMinValueCount()
{
    std::int64_t const count = EntryInteger(GetEntry(), "min-value-count", 1);
    // A negative count means no minimum. Cast directly, -1 would become the largest unsigned value
    // and no option could ever reach it.
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

// Choices from the entry are taken without further checks. Otherwise a setting must exist and be
// applicable, and there must be enough values: with "min-value-count" 2, a setting that offers a
// single value writes no option, as there is nothing to choose. Without the key one value is
// enough.
bool APPDGenericOptionGenerator::IsApplicable()
{
    int const source = GetChoiceSource();
    if (source == kFromEntry) {
        return true;
    }
    // Reached only if an override of GetChoiceSource returns a number outside the enumeration.
    if (source != kFromSetting && source != kFromSubclass) {
        return false;
    }
    if (source == kFromSetting) {
        IPPDSetting* setting = FindSetting();
        if (setting == nullptr || !setting->IsApplicable()) {
            return false;
        }
    }
    // The size includes null elements, which AddChoices later passes over.
    SettingValueList values;
    GetChoiceValues(values);
    return values.size() >= GetMinValueCount();
}

AQVString APPDGenericOptionGenerator::ComputeGroupName()
{
    return EntryString(GetEntry(), "group-name", "General");
}
AQVString APPDGenericOptionGenerator::ComputeOptionKeyword()
{
    return EntryString(GetEntry(), "code-name");
}
AQVString APPDGenericOptionGenerator::ComputeComment()
{
    return EntryString(GetEntry(), "comment");
}
AQVString APPDGenericOptionGenerator::GetSettingName()
{
    return EntryString(GetEntry(), "setting-name");
}

AQVString APPDGenericOptionGenerator::ComputeOptionUserText()
{
    // The presence of the key decides, not its text: an entry with an empty "user-name" keeps the
    // option's text empty instead of taking the setting's.
    if (GetEntry().ContainsKey(AQVString("user-name"))) {
        return EntryString(GetEntry(), "user-name");
    }
    if (GetChoiceSource() == kFromSetting) {
        if (IPPDSetting* setting = FindSetting()) {
            return setting->GetUserName();
        }
    }
    return AQVString();
}

// An explicit "ui-type" wins, with -1 for a number outside the int range. Without it, an option
// fed by a boolean setting gets 0 and every other one gets 1.
int APPDGenericOptionGenerator::ComputeUIType()
{
    if (GetEntry().ContainsKey(AQVString("ui-type"))) {
        std::int64_t const type = EntryInteger(GetEntry(), "ui-type", 1);
        return type < INT32_MIN || type > INT32_MAX ? -1 : static_cast<int>(type);
    }
    return GetChoiceSource() == kFromSetting && IsBooleanSetting() ? 0 : 1;
}

// The same code goes to each choice taken from values. The arguments are there for overrides that
// make the code depend on the option or the value.
AQVString APPDGenericOptionGenerator::GetChoiceCode(IPPDOption*, IPPDSettingValue*, AQVString const&)
{
    return EntryString(GetEntry(), "choice-generic-code");
}

// PPD files spell the keywords of a boolean option True and False, while the setting's code names
// are in lower case. AddChoices and ComputeDefaultChoice both have to go through this method, or
// the default would name a keyword that is not among the choices.
void APPDGenericOptionGenerator::AdjustChoiceKeyword(IPPDSettingValue*, AQVString& keyword)
{
    if (GetChoiceSource() != kFromSetting || !IsBooleanSetting()) {
        return;
    }
    if (keyword == AQVString("true")) {
        keyword = AQVString("True");
    } else if (keyword == AQVString("false")) {
        keyword = AQVString("False");
    }
}

namespace {

trvutils::ADictionary ChoiceEntry(trvutils::AArray const& entries, unsigned long long index)
{
    CFTypeRef value = entries.GetValue(index);
    // The element's type is tested before the cast, which would otherwise accept a text or a
    // number as a dictionary.
    if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) {
        throw trvutils::AQVBadParameterException("A choice of the entry is not a dictionary");
    }
    return trvutils::ADictionary(static_cast<CFDictionaryRef>(value));
}

}  // namespace

AQVString APPDGenericOptionGenerator::ComputeDefaultChoice(IPPDOption*)
{
    // The default follows the same source as the choices. For an entry it is "default-choice", or
    // else the first choice's "id"; for a setting, its default value; for a subclass, its first
    // value. The keyword is not compared with the choices actually added.
    int const source = GetChoiceSource();
    if (source == kFromEntry) {
        if (GetEntry().ContainsKey(AQVString("default-choice"))) {
            return EntryString(GetEntry(), "default-choice");
        }
        trvutils::AArray choices;
        GetChoiceEntries(choices);
        return choices.GetCount() > 0 ? EntryString(ChoiceEntry(choices, 0), "id") : AQVString();
    }
    if (source == kFromSetting) {
        IPPDJobSettingsInfo* settings = GetContext()->GetJobSettingsInfo();
        // The settings pointer is used unchecked: in a normal run IsApplicable has already found
        // the setting through it. The value is looked up under the unadjusted code name, and only
        // then may "true" become "True".
        AQVString keyword = settings->GetDefaultValueCodeName(GetSettingName());
        AdjustChoiceKeyword(settings->FindSettingValue(GetSettingName(), keyword), keyword);
        return keyword;
    }
    SettingValueList values;
    GetChoiceValues(values);
    if (values.empty() || values.front() == nullptr) {
        return AQVString();
    }
    AQVString keyword = values.front()->GetCodeName();
    AdjustChoiceKeyword(values.front(), keyword);
    return keyword;
}

// Options that name the same group share it: the first one creates it and later ones find it. Name
// and user text of a new group are both the group name.
IPPDGroup* APPDGenericOptionGenerator::FindOrAddGroup()
{
    IPPD* ppd = GetContext()->GetPPD();
    AQVString const name = ComputeGroupName();
    if (IPPDGroup* group = ppd->FindGroup(name)) {
        return group;
    }
    IPPDGroup* group = IPPDGroup::Create(name, name, OptionList(), GroupList(), AQVString());
    if (group == nullptr) {
        return nullptr;
    }
    ppd->AddGroup(group, false);
    // Drops the reference from Create; the group is then looked up again, so that the caller works
    // on the one the document holds.
    group->Release();
    return ppd->FindGroup(name);
}

IPPDOption* APPDGenericOptionGenerator::CreateOption(IPPDGroup* group)
{
    AQVString const keyword = ComputeOptionKeyword();
    // An option with this keyword in the same group is replaced, so the later of two entries wins
    // and no choices of the earlier one remain. An option of that keyword in another group is not
    // touched.
    if (group->FindOption(keyword) != nullptr) {
        group->RemoveOption(keyword);
    }
    IPPDOption* option = IPPDOption::Create(keyword, ComputeOptionUserText(), AQVString(), ComputeUIType(),
                                            ChoiceList(), ComputeComment());
    if (option == nullptr) {
        return nullptr;
    }
    // The option goes in without choices; AddChoices fills the stored one afterwards, which is why
    // it is looked up again by keyword.
    group->AddOption(option, false);
    option->Release();
    return group->FindOption(keyword);
}

IPPDChoice* APPDGenericOptionGenerator::AddOptionChoice(IPPDOption* option, AQVString const& keyword,
                                                        AQVString const& userText, AQVString const& code,
                                                        AQVString const& comment)
{
    // Keywords stay unique within the option: if two values share a code name, the later one
    // replaces the earlier.
    if (option->FindChoice(keyword) != nullptr) {
        option->RemoveChoice(keyword);
    }
    IPPDChoice* choice = IPPDChoice::Create(keyword, userText, code, comment);
    if (choice == nullptr) {
        return nullptr;
    }
    option->AddChoice(choice, false);
    choice->Release();
    return option->FindChoice(keyword);
}

// Adds one choice per value or per dictionary, in list order, and stops at the first that cannot
// be stored. Null values are skipped without failing. An unknown source fails.
bool APPDGenericOptionGenerator::AddChoices(IPPDOption* option)
{
    int const source = GetChoiceSource();
    if (source == kFromSetting || source == kFromSubclass) {
        SettingValueList values;
        GetChoiceValues(values);
        for (IPPDSettingValue* value : values) {
            if (value == nullptr) {
                continue;
            }
            AQVString keyword = value->GetCodeName();
            AdjustChoiceKeyword(value, keyword);
            AQVString const code = GetChoiceCode(option, value, keyword);
            if (AddOptionChoice(option, keyword, value->GetUserName(), code, AQVString()) == nullptr) {
                return false;
            }
        }
        return true;
    }
    if (source == kFromEntry) {
        trvutils::AArray choices;
        GetChoiceEntries(choices);
        for (unsigned long long i = 0; i < choices.GetCount(); ++i) {
            trvutils::ADictionary const choice = ChoiceEntry(choices, i);
            // Only a wrong type fails here; a key the choice lacks is passed on as an empty text.
            if (AddOptionChoice(option, EntryString(choice, "id"), EntryString(choice, "name"),
                                EntryString(choice, "code"), EntryString(choice, "comment")) == nullptr) {
                return false;
            }
        }
        return true;
    }
    return false;
}

bool APPDGenericOptionGenerator::Generate()
{
    // The order matters: the group must exist before the option, the choices are added before the
    // default is worked out, so that an override can look at them in the option, and FinishOption
    // sees the complete option.
    IPPDGroup* group = FindOrAddGroup();
    IPPDOption* option = group != nullptr ? CreateOption(group) : nullptr;
    if (option == nullptr || !AddChoices(option)) {
        return false;
    }
    option->SetDefaultChoice(ComputeDefaultChoice(option));
    return FinishOption(option);
}

// Constraints ----------------------------------------------------------------

AQVString APPDGenericConstraintsGenerator::GetFirstOption()
{
    return EntryString(GetEntry(), "option-1");
}
AQVString APPDGenericConstraintsGenerator::GetSecondOption()
{
    return EntryString(GetEntry(), "option-2");
}
AQVString APPDGenericConstraintsGenerator::GetFirstChoice()
{
    return EntryString(GetEntry(), "choice-1");
}
AQVString APPDGenericConstraintsGenerator::GetSecondChoice()
{
    return EntryString(GetEntry(), "choice-2");
}
bool APPDGenericConstraintsGenerator::IsNonUI()
{
    return EntryBool(GetEntry(), "non-ui", false);
}
AQVString APPDGenericConstraintsGenerator::ComputeComment()
{
    return EntryString(GetEntry(), "comment");
}

// A constraint applies only if what it names is already in the document, so entries for options
// this model does not have are dropped quietly. An empty choice stands for the option as a whole
// and is not looked up.
bool APPDGenericConstraintsGenerator::IsApplicable()
{
    IPPD* ppd = GetContext()->GetPPD();
    IPPDOption* first = ppd->FindOption(GetFirstOption());
    if (first == nullptr) {
        return false;
    }
    bool const nonUI = IsNonUI();
    IPPDOption* second = nullptr;
    if (nonUI) {
        AttributeList attributes;
        // In the non-UI case the second name is that of an attribute, not of an option, so at
        // least one attribute of that name must exist.
        ppd->GetAttributes(GetSecondOption(), nullptr, attributes);
        if (attributes.empty()) {
            return false;
        }
    } else {
        second = ppd->FindOption(GetSecondOption());
        if (second == nullptr) {
            return false;
        }
    }
    AQVString const firstChoice = GetFirstChoice();
    if (!firstChoice.IsEmpty() && first->FindChoice(firstChoice) == nullptr) {
        return false;
    }
    AQVString const secondChoice = GetSecondChoice();
    // The test of nonUI has to come first: second is still null in that case, and the second
    // choice is not checked.
    return nonUI || secondChoice.IsEmpty() || second->FindChoice(secondChoice) != nullptr;
}

bool APPDGenericConstraintsGenerator::Generate()
{
    AQVString const comment = ComputeComment();
    bool const nonUI = IsNonUI();
    AQVString const secondChoice = GetSecondChoice();
    AQVString const firstChoice = GetFirstChoice();
    AQVString const secondOption = GetSecondOption();
    AQVString const firstOption = GetFirstOption();
    return WriteConstraint(firstOption, secondOption, firstChoice, secondChoice, nonUI, comment);
}

bool APPDGenericConstraintsGenerator::WriteConstraint(AQVString const& firstOption, AQVString const& secondOption,
                                                      AQVString const& firstChoice, AQVString const& secondChoice,
                                                      bool nonUI, AQVString const& comment)
{
    IPPDConstraint* constraint =
        IPPDConstraint::Create(firstOption, secondOption, firstChoice, secondChoice, nonUI, comment);
    if (constraint == nullptr) {
        return false;
    }
    IPPDConstraint* stored = GetContext()->GetPPD()->AddConstraint(constraint, false);
    // The local reference is dropped whether or not the document took the constraint; afterwards
    // the stored pointer is only compared with null.
    constraint->Release();
    return stored != nullptr;
}

// Registration ---------------------------------------------------------------

namespace {

// Runs during static initialization, before any generator is asked for by name. The names must
// match the default class names APPDGenerator passes to RunList and those used under "generator"
// in the entries. The variable exists just to run the lambda, hence the attribute against the
// unused warning.
[[maybe_unused]] bool const kAPPDGenericGeneratorsRegistered = [] {
    RegisterGenerator("APPDGenericConstraintsGenerator", &MakeGenerator<APPDGenericConstraintsGenerator>);
    RegisterGenerator("APPDGenericOptionGenerator", &MakeGenerator<APPDGenericOptionGenerator>);
    RegisterGenerator("APPDGenericAttributesGenerator", &MakeGenerator<APPDGenericAttributesGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
