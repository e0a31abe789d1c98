/*
 * Keeps the lookup state that the parser's passes share: one record per setting, and the database
 * nodes found for the printer, its job settings and the possible values of a setting. The node
 * lookups build on one another, from the printer node to its job-settings node to a setting's
 * possible-values node, and each stores its result in the parser for later calls. The comparison
 * operators at the end let equal value sets be counted under one map key.
 */
#include <printerdb/AJobSettingsParser.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/AQVException.h>

#include <jobsettings/ISetting.h>

#include <utility>

bool AJobSettingsParser::CodeNameLess::operator()(trvutils::ISetting* a, trvutils::ISetting* b) const
{
    return a->GetCodeName() < b->GetCodeName();
}

AJobSettingsParser::AJobSettingsParser() : fSettingData(std::make_shared<SettingDataMap>()) {}

AJobSettingsParser::AJobSettingsParser(trvutils::IJobSettings* jobSettings, IAttributeMgr* attributeMgr,
                                       trvutils::AQVString region, trvutils::AQVString modelNodeName)
    : fSettingData(std::make_shared<SettingDataMap>()),
      fAttributeMgr(attributeMgr),
      fJobSettings(jobSettings, true),
      fRegion(std::move(region)),
      fModelNodeName(std::move(modelNodeName))
{
}

AJobSettingsParser::~AJobSettingsParser() = default;

void AJobSettingsParser::ResetSettingData()
{
    // A new map is made instead of clearing the old one, so another holder of the old shared
    // pointer would keep its records.
    fSettingData = std::make_shared<SettingDataMap>();
}

// Adds a fresh record on the first call for a setting, whereas GetSettingData throws for a setting
// that has none.
AJobSettingsParser::SettingData& AJobSettingsParser::SettingDataFor(trvutils::ISetting* setting)
{
    return fSettingData->try_emplace(setting).first->second;
}

AJobSettingsParser::SettingData& AJobSettingsParser::GetSettingData(trvutils::ISetting* setting)
{
    auto found = fSettingData->find(setting);
    if (found == fSettingData->end())
        throw trvutils::AQVNotFoundException("Setting not found in AJobSettingsParser::GetSettingData");
    return found->second;
}

trvutils::ISetting* AJobSettingsParser::FindSetting(trvutils::AQVString const& name)
{
    return fJobSettings ? fJobSettings->SettingFromCodeName(name) : nullptr;
}

AAttribute* AJobSettingsParser::GetPrinterNode()
{
    if (fAttributeMgr == nullptr)
        throw trvutils::AQVNotFoundException("No printer-description database in AJobSettingsParser::GetPrinterNode");
    if (fPrinterNode == nullptr)
        fPrinterNode = fAttributeMgr->GetAttribute(AAttributePath(AAttributePath("tamsel printers"), fModelNodeName));
    return fPrinterNode;
}

AAttribute* AJobSettingsParser::GetJobSettingsNode()
{
    if (fJobSettingsNode == nullptr)
        fJobSettingsNode = GetPrinterNode()->GetNamedChild(trvutils::AQVString("job-settings"), true);
    return fJobSettingsNode;
}

AAttribute* AJobSettingsParser::GetSettingValuesNode(trvutils::AQVString const& settingName)
{
    auto found = fPossibleValuesNodes.find(settingName);
    if (found != fPossibleValuesNodes.end())
        return found->second;
    // For a setting named Duplex the path is Duplex, then possible-values, below the job-settings
    // node.
    AAttributePath path(AAttributePath(), settingName.GetCFString());
    path.AddPathComponent(trvutils::AQVString("possible-values"));
    AAttribute* node = GetJobSettingsNode()->GetRelativeChild(path, true);
    fPossibleValuesNodes.emplace(settingName, node);
    return node;
}

bool operator==(AJobSettingsParser::ValidValueSet const& a, AJobSettingsParser::ValidValueSet const& b)
{
    return a.fDefaultName == b.fDefaultName && a.fNames == b.fNames;
}

// Looks at the same two fields as operator==, so two sets that are equivalent as map keys are also
// equal. The order inside fNames counts: {A, B} and {B, A} are different results.
bool operator<(AJobSettingsParser::ValidValueSet const& a, AJobSettingsParser::ValidValueSet const& b)
{
    if (a.fDefaultName != b.fDefaultName)
        return a.fDefaultName < b.fDefaultName;
    return a.fNames < b.fNames;
}
