// CreateJobSettings: the one entry that asks the printer information for the
// model; the passes it runs live with the parser's tables in driver_printerdb.
#include <printerdb/AJobSettingsParser.h>

#include <printerdb/AJSResolutionInitFunction.h>
#include <printerinfo/IPrinterInformation.h>

#include <vector>

namespace {

// The driver's start-up registration of its initialisation functions. It
// sits beside CreateJobSettings so that every program that builds job
// settings links it.
bool const kInitFunctionsRegistered = AJSResolutionInitFunction::Register();

}  // namespace

trvutils::IJobSettings* AJobSettingsParser::CreateJobSettings(IPrinterInformation& printerInfo,
                                                              IAttributeMgr& attributeMgr)
{
    (void)kInitFunctionsRegistered;
    fPrinterInfo = &printerInfo;
    fAttributeMgr = &attributeMgr;
    fRegion = printerInfo.GetRegion();
    fModelNodeName = printerInfo.GetModelNodeName();

    StartJobSettings();
    std::vector<AAttribute*> nodes;
    InitFunctionMap functions;
    CreateSettings(nodes, functions);
    ReadPossibleValues(nodes, functions);
    ReadRules(nodes);
    BuildValueLists();
    RunInitFunctions(functions);
    CompleteJobSettings();
    return FinishJobSettings();
}
