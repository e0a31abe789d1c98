// The working tables of the job-settings parser: one record per setting
// with its possible values and their rules, the combination cells of the
// parents' values, and the nodes of the model's job-settings description.
#ifndef PRINTERDB_AJOBSETTINGSPARSER_H
#define PRINTERDB_AJOBSETTINGSPARSER_H

#include <printerdb/AJSRule.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISettingValue.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AAttribute;
class IAttributeMgr;

class AJobSettingsParser {
public:
    struct PossibleValue {
        ASharedObjectPtr<trvutils::ISettingValue> fValue;
        AJSRule fValidRule;
        AJSRule fDefaultRule;
        std::uint64_t fOrdinal = 0;
    };
    using PossibleValueMap = std::map<std::string, PossibleValue>;
    using RuleOrder = std::vector<PossibleValueMap::iterator>;

    // Rule orders point into the record's own value map, so a record is
    // filled where it lives and never copied.
    struct SettingData {
        SettingData() = default;
        SettingData(SettingData const&) = delete;
        SettingData& operator=(SettingData const&) = delete;

        AAttribute* fNode = nullptr;
        PossibleValueMap fPossibleValues;
        std::map<std::int64_t, std::string> fValueOrder;
        bool fSingleValidValue = false;
        RuleOrder fValidRuleOrder;
        RuleOrder fDefaultRuleOrder;
        bool fHasInitFunction = false;
        bool fIsMatrix = false;
        std::set<trvutils::ISetting*> fParents;
    };
    using SettingDataMap = std::map<trvutils::ISetting*, SettingData>;

    struct ValidValueSet {
        std::vector<std::string> fNames;
        std::string fDefaultName;
    };

    struct ValueCombination {
        std::map<trvutils::ISetting*, std::string> fParentValues;
        ValidValueSet fValidValues;
    };

    // Setting name to the name of its initialisation function.
    using InitFunctionMap = std::map<trvutils::AQVString, trvutils::AQVString>;
    // Parent setting name to the parent's value in one combination (borrowed).
    using ParentValueMap = std::map<trvutils::AQVString, trvutils::ISettingValue*>;

    // `region` and `modelNodeName` are the printer's region and the element
    // name of its model node under "tamsel printers".
    AJobSettingsParser(trvutils::IJobSettings* jobSettings, IAttributeMgr* attributeMgr, trvutils::AQVString region,
                       trvutils::AQVString modelNodeName);
    virtual ~AJobSettingsParser();
    AJobSettingsParser(AJobSettingsParser const&) = delete;
    AJobSettingsParser& operator=(AJobSettingsParser const&) = delete;

    // Starts an empty setting-data table, replacing any earlier one.
    void ResetSettingData();
    // The record of a setting, made (empty) when it has none.
    SettingData& SettingDataFor(trvutils::ISetting* setting);
    // The record of a setting that must have one.
    SettingData& GetSettingData(trvutils::ISetting* setting);

    trvutils::IJobSettings* GetJobSettings() const { return fJobSettings.Get(); }
    // The setting of a name in the job settings being built, or null.
    virtual trvutils::ISetting* FindSetting(trvutils::AQVString const& name);
    IAttributeMgr* GetAttributeMgr() const { return fAttributeMgr; }
    trvutils::AQVString GetRegion() const { return fRegion; }

    // Nodes of the description, each looked up once; a missing one raises
    // AQVNotFoundException.
    AAttribute* GetPrinterNode();
    AAttribute* GetJobSettingsNode();
    AAttribute* GetSettingValuesNode(trvutils::AQVString const& settingName);

protected:
    std::shared_ptr<SettingDataMap> fSettingData;
    IAttributeMgr* fAttributeMgr;
    ASharedObjectPtr<trvutils::IJobSettings> fJobSettings;
    AAttribute* fJobSettingsNode = nullptr;
    std::map<trvutils::AQVString, AAttribute*> fPossibleValuesNodes;

private:
    trvutils::AQVString fRegion;
    trvutils::AQVString fModelNodeName;
    AAttribute* fPrinterNode = nullptr;
};

bool operator==(AJobSettingsParser::ValidValueSet const& a, AJobSettingsParser::ValidValueSet const& b);
// Default name first, then the name lists lexicographically.
bool operator<(AJobSettingsParser::ValidValueSet const& a, AJobSettingsParser::ValidValueSet const& b);

#endif
