// The job-settings parser: builds one model's job settings from its
// "job-settings" description. Its working tables hold one record per setting
// with its possible values and their rules, the combination cells of the
// parents' values, and the nodes of the model's description.
//
// The tables, the node lookups and the passes live in driver_printerdb (the
// rule language reads them); CreateJobSettings, which asks the printer
// information for the model, lives in driver_printerdb_parser.
#ifndef PRINTERDB_AJOBSETTINGSPARSER_H
#define PRINTERDB_AJOBSETTINGSPARSER_H

#include <printerdb/AJSRule.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>

#include <jobsettings/IGraphConstructor.h>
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
class IPrinterInformation;

class AJobSettingsParser {
public:
    struct PossibleValue {
        ASharedObjectPtr<trvutils::ISettingValue> fValue;
        AJSRule fValidRule;
        AJSRule fDefaultRule;
        std::uint64_t fOrdinal = 0;
    };
    // Orders settings by code name: the parents of a setting are walked in
    // this order, so its dependencies and value lists come out the same on
    // every run, wherever the settings live in memory.
    struct CodeNameLess {
        bool operator()(trvutils::ISetting* a, trvutils::ISetting* b) const;
    };
    using ParentSet = std::set<trvutils::ISetting*, CodeNameLess>;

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
        ParentSet fParents;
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

    // An empty parser, for one CreateJobSettings call.
    AJobSettingsParser();
    virtual ~AJobSettingsParser();
    AJobSettingsParser(AJobSettingsParser const&) = delete;
    AJobSettingsParser& operator=(AJobSettingsParser const&) = delete;

    // The job settings of the model of `printerInfo`, immutable, with one
    // reference for the caller. Both arguments must outlive the call.
    // Failures raise exceptions of the AQVException family.
    trvutils::IJobSettings* CreateJobSettings(IPrinterInformation& printerInfo, IAttributeMgr& attributeMgr);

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
    IPrinterInformation* GetPrinterInformation() const { return fPrinterInfo; }
    trvutils::AQVString GetRegion() const { return fRegion; }

    // Nodes of the description, each looked up once; a missing one raises
    // AQVNotFoundException.
    AAttribute* GetPrinterNode();
    AAttribute* GetJobSettingsNode();
    AAttribute* GetSettingValuesNode(trvutils::AQVString const& settingName);

protected:
    // A parser over a database without printer information: `region` and
    // `modelNodeName` stand for what the printer information would answer.
    // The rule language's tests and fuzzing build their parsers this way.
    AJobSettingsParser(trvutils::IJobSettings* jobSettings, IAttributeMgr* attributeMgr, trvutils::AQVString region,
                       trvutils::AQVString modelNodeName);

    // Valid values and defaults of every setting, for every combination of
    // the values of the settings it depends on.
    virtual void BuildValueLists();
    // Runs the initialisation function of each setting (setting name order).
    virtual void RunInitFunctions(InitFunctionMap const& functions);
    // The container keys of a setting from its description node.
    virtual void ReadSettingKeys(trvutils::ISetting* setting, AAttribute* node);

    // The steps of CreateJobSettings once the model is known.
    void StartJobSettings();
    void CreateSettings(std::vector<AAttribute*>& nodes, InitFunctionMap& functions);
    void ReadPossibleValues(std::vector<AAttribute*> const& nodes, InitFunctionMap const& functions);
    void ReadRules(std::vector<AAttribute*> const& nodes);
    void CompleteJobSettings();
    trvutils::IJobSettings* FinishJobSettings();

    std::shared_ptr<SettingDataMap> fSettingData;
    IPrinterInformation* fPrinterInfo = nullptr;
    IAttributeMgr* fAttributeMgr = nullptr;
    ASharedObjectPtr<trvutils::IJobSettings> fJobSettings;
    ASharedObjectPtr<trvutils::IGraphConstructor> fGraphConstructor;
    AAttribute* fJobSettingsNode = nullptr;
    std::map<trvutils::AQVString, AAttribute*> fPossibleValuesNodes;
    trvutils::AQVString fRegion;
    trvutils::AQVString fModelNodeName;

private:
    void ReadPossibleValuesOf(trvutils::ISetting* setting, AAttribute* node);
    void CreatePossibleValues(trvutils::ISetting* setting, SettingData& data, trvutils::AQVString const& valueClass,
                              std::vector<AAttribute*> const& valueNodes);
    void AddHeuristics(trvutils::ISetting* setting, AAttribute* node);
    void ReadRulesOf(trvutils::ISetting* setting, SettingData& data, AAttribute* node);
    ValidValueSet Evaluate(trvutils::ISetting* setting, SettingData const& data,
                           AJSRule::EvaluationContext const& context);
    void StoreValidValues(trvutils::ISetting* setting, SettingData const& data, ValidValueSet const& result,
                          std::map<trvutils::ISetting*, std::string> const* parentValues);
    void BuildRuleValueLists(trvutils::ISetting* setting, SettingData const& data);
    void BuildMatrixValueLists(trvutils::ISetting* setting, SettingData const& data);

    AAttribute* fPrinterNode = nullptr;
};

bool operator==(AJobSettingsParser::ValidValueSet const& a, AJobSettingsParser::ValidValueSet const& b);
// Default name first, then the name lists lexicographically.
bool operator<(AJobSettingsParser::ValidValueSet const& a, AJobSettingsParser::ValidValueSet const& b);

#endif
