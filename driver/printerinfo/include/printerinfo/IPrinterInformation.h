// The per-model printer information: one typed front over the model's node
// of the printer-description database. Operations read fixed key paths
// below the model's node (links followed); a missing mandatory element
// raises AQVNotFoundException, operations with a default absorb only that.
#ifndef PRINTERINFO_IPRINTERINFORMATION_H
#define PRINTERINFO_IPRINTERINFORMATION_H

#include <printerdb/AAttributePath.h>

#include <status/APrinterStatusInfo.h>
#include <status/IIPPReason.h>

#include <trvutils/AArray.h>
#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <PrintCore/PMDefinitions.h>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>

class AAttribute;
class AXMLPDLProvider;
class IAttributeMgr;
class IDyeRegistry;
class IPenRegistry;
class IPensConfig;
class IPensConfigRegistry;
class IRasterFormat;
class IJobSettingsServer;

using NameSet = std::set<trvutils::AQVString>;
using NameList = std::vector<trvutils::AQVString>;
using ReasonList = std::vector<IIPPReason*>;  // one reference per entry

// A cartridge the model refuses; type 0 when the description names none.
struct UnsupportedCartridge {
    std::int32_t type;
    std::int32_t color;
};

class IPrinterInformation {
public:
    // The model's printer information (count 1, the caller releases it), or
    // null when the model names no registered class. Init's errors propagate.
    static IPrinterInformation* Create(trvutils::AQVString const& model, IAttributeMgr* manager);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual trvutils::AQVString GetClassName(trvutils::AQVString const& role) = 0;
    virtual trvutils::AQVString GetRegion() = 0;
    virtual trvutils::AQVString GetModel() = 0;
    virtual trvutils::AQVString GetModelNodeName() = 0;
    virtual void GetIOInterfaceFactoryNames(NameList& names) = 0;
    virtual void SetHasStatusEngine(bool has) = 0;
    virtual bool HasStatusEngine() = 0;
    virtual bool IsReversePageOrderDefault() = 0;
    virtual bool SupportsAutoDuplex() = 0;
    virtual bool SupportsSpeedMech() = 0;
    virtual bool CanCancelCommandStream() = 0;
    virtual bool ContinuesOnRecoverableError() = 0;
    virtual bool IsQLMPrinter() = 0;
    virtual bool GetFixedTrueAnswer() = 0;
    virtual bool SupportsAutoWidthSensor() = 0;
    virtual bool NeedsToSendMargins() = 0;
    virtual bool SupportsBornOnDate() = 0;
    virtual bool HasPersistentDryTime() = 0;
    virtual bool NeedsImageOverBlackFix() = 0;
    virtual bool SupportsResolutionsReporting() = 0;
    virtual bool SupportsDynamicCounters() = 0;
    virtual bool RequiresCDDiskClipping() = 0;
    // Tenths of a millimetre.
    virtual std::int64_t GetDefaultInnerDiameter() = 0;
    virtual std::int64_t GetDefaultOuterDiameter() = 0;
    virtual std::int64_t GetDefaultTopOffset() = 0;
    virtual std::int64_t GetDefaultLeftOffset() = 0;
    virtual bool SupportsDeviceSubtypes() = 0;
    virtual bool IsDigitalPhoto() = 0;
    virtual void GetPaperSizeNames(NameSet& names) = 0;
    virtual void GetPaperTypeNames(NameSet& names) = 0;
    virtual void GetPrintQualityNames(NameSet& names) = 0;
    virtual void GetPrintQualitiesForPaperType(trvutils::AQVString const& media, NameSet& names) = 0;
    virtual void GetPaperSourceNames(NameSet& names) = 0;
    virtual void GetColorModeNames(NameSet& names) = 0;
    virtual void GetPenConfigurationNames(NameSet& names) = 0;
    virtual void GetCustomColorSyncProfiles(bool absolutePaths, trvutils::ADictionary& profiles) = 0;
    virtual void GetCustomColorSyncProfileSettings(bool absolutePaths, trvutils::ADictionary& settings) = 0;
    virtual bool SupportsCustomPaper(trvutils::AQVString const& source) = 0;
    virtual bool AllowsPrintingOnCustomPaper(trvutils::AQVString const& source) = 0;
    virtual int GetProductType() = 0;
    virtual trvutils::AQVString GetCSLResourceRepository() = 0;
    virtual int GetMediaTypeEnum(trvutils::AQVString const& media) = 0;
    virtual std::int64_t GetQualityMode(trvutils::AQVString const& quality) = 0;
    // Borrowed; built once.
    virtual IDyeRegistry* GetDyeRegistry() = 0;
    virtual std::int64_t GetRasterFlushBufferSize() = 0;
    virtual int GetRenderModeProduct() = 0;
    // Made on first use over the printer node and owned; null when it cannot
    // be made (tried again on the next call).
    virtual AXMLPDLProvider* GetPDLProvider() = 0;
    // The picked bytes of the PICK node "pdl <name>".
    virtual trvutils::ABuffer GetPDLCommand(trvutils::AQVString const& name) = 0;
    virtual std::int64_t GetPaperSizePCLCode(trvutils::AQVString const& size) = 0;
    virtual trvutils::AQVString GetPaperSizePCLXLName(trvutils::AQVString const& size) = 0;
    virtual trvutils::AQVString GetPaperTypePCLXLMediaType(trvutils::AQVString const& media) = 0;
    virtual int GetRenderModeMedia(trvutils::AQVString const& media) = 0;
    virtual std::int64_t GetQLMDriverMediaID(trvutils::AQVString const& media) = 0;
    virtual std::int64_t GetRenderModeQuality(trvutils::AQVString const& quality) = 0;
    virtual trvutils::AQVString GetPDLQualityCommand(trvutils::AQVString const& quality) = 0;
    virtual trvutils::AQVString GetKeepAliveCommandName() = 0;
    virtual trvutils::AQVString GetPaperSourceKey(trvutils::AQVString const& source, bool banner) = 0;
    virtual std::int64_t GetPaperSourcePCLXLMediaSource(trvutils::AQVString const& source) = 0;
    // {0, 0, length, width} in 1/2400 inch.
    virtual PMRect GetPhysicalPaperSize(trvutils::AQVString const& size) = 0;
    virtual long GetUnsetNumberA() = 0;
    virtual long GetUnsetNumberB() = 0;
    [[noreturn]] virtual void GetNUVELQualityForPrintQuality() = 0;
    virtual std::int64_t GetBandHeight() = 0;
    virtual std::int64_t GetBandHeightMultiple() = 0;
    virtual std::int64_t GetUnpaddingMultiplier() = 0;
    virtual float GetExtraWidthFactor() = 0;
    virtual PMRect GetOversprayMargins(trvutils::AQVString const& size, std::int64_t scaleIndex) = 0;
    virtual PMRect GetTopLeftExtraSkip(trvutils::AQVString const& size) = 0;
    // The formats the converter can produce for any paper type and quality;
    // one reference each for the caller. The job settings are not read.
    virtual std::set<IRasterFormat*> GetRasterFormats(IJobSettingsServer* jobSettings) = 0;
    virtual std::int64_t GetOsselSlope(trvutils::AQVString const& media, trvutils::AQVString const& tableKey) = 0;
    virtual std::int64_t GetOsselIntercept(trvutils::AQVString const& media, trvutils::AQVString const& tableKey) = 0;
    virtual bool CanSkipWhiteSpace() = 0;
    virtual PMRect GetCustomPaperLimits(trvutils::AQVString const& source, PMResolution const& resolution) = 0;
    virtual PMRect GetCustomPaperMargins(trvutils::AQVString const& source, PMRect const& paper,
                                         PMResolution const& resolution) = 0;
    virtual void GetCustomPaperRange(PMRect& limits, PMRect& margins) = 0;

    // Queries of a job: its paper type, print quality (mapped through the
    // resolution table), pen configuration and colour mode come from the
    // job-settings server. A null server raises AQVBadParameterException.
    virtual PMResolution GetInputResolution(IJobSettingsServer* jobSettings) = 0;
    virtual PMResolution GetInputKResolution(IJobSettingsServer* jobSettings) = 0;
    virtual PMResolution GetInputRGBResolution(IJobSettingsServer* jobSettings) = 0;
    virtual PMResolution GetOutputKResolution(IJobSettingsServer* jobSettings) = 0;
    virtual PMResolution GetOutputCMYResolution(IJobSettingsServer* jobSettings) = 0;
    virtual std::int64_t GetLevelsPerColorK(IJobSettingsServer* jobSettings) = 0;
    virtual std::int64_t GetLevelsPerColorCMY(IJobSettingsServer* jobSettings) = 0;
    virtual trvutils::AQVString GetJobPrintMode(IJobSettingsServer* jobSettings) = 0;
    virtual trvutils::AQVString GetJobAdjustedPrintMode(IJobSettingsServer* jobSettings) = 0;
    // One reference for the caller, or null.
    virtual IRasterFormat* GetJobRasterFormat(IJobSettingsServer* jobSettings) = 0;
    // False whenever the job's raster format carries no black plane.
    virtual bool IsBlackExtractionEnabled(IJobSettingsServer* jobSettings) = 0;
    virtual bool RequiresSendingSeparatedWhiteBands() = 0;
    virtual double GetBlackExtractionAccuracy(IJobSettingsServer* jobSettings) = 0;
    virtual bool ReducesKChannel(IJobSettingsServer* jobSettings) = 0;
    // Retained for the caller; null when the model has no such configuration.
    virtual IPensConfig* GetJobPensConfig(IJobSettingsServer* jobSettings) = 0;
    virtual bool IsHighestQualityMode(IJobSettingsServer* jobSettings) = 0;
    virtual int GetJobPCLMediaType(IJobSettingsServer* jobSettings) = 0;
    virtual trvutils::AQVString GetJobPaperTypeCodeName(IJobSettingsServer* jobSettings) = 0;
    // 101 for a custom paper size.
    virtual int GetJobPaperSizePCLCode(IJobSettingsServer* jobSettings) = 0;
    virtual trvutils::AQVString GetEmptyString() = 0;
    // The scale that makes a borderless page cover its overspray.
    virtual double GetBorderlessScale(IJobSettingsServer* jobSettings) = 0;
    // The page in pixels grown by the overspray (full bleed) or by the
    // top-left extra skip.
    virtual PMRect GetJobPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution, bool fullBleed) = 0;
    virtual std::uint64_t GetJobPixelHeight(IJobSettingsServer* jobSettings, PMResolution const& resolution) = 0;
    virtual int GetKFortification(IJobSettingsServer* jobSettings) = 0;
    virtual int GetUnsetNumberC() = 0;
    // The vertical renderer input resolution of colour.
    virtual std::uint64_t GetJobInputRGBResolution(IJobSettingsServer* jobSettings) = 0;
    // Borrowed; filled on first use.
    virtual IPenRegistry* GetCartridgeDyeSets() = 0;
    virtual IPensConfigRegistry* GetPenConfigurationRegistry() = 0;
    virtual bool GetJobCancelingTimeout(double* seconds) = 0;
    virtual int GetCompleteCancelingSequenceTimeout() = 0;
    virtual void GetStatusDefaults(trvutils::ADictionary& defaults) = 0;
    virtual APrinterStatusInfo GetPrinterStateEvent(int state) = 0;
    virtual APrinterStatusInfo GetPrinterStateEventByName(trvutils::AQVString const& state) = 0;
    virtual APrinterStatusInfo GetInternalErrorEvent(int error) = 0;
    virtual APrinterStatusInfo GetCartridgeEvent(CartridgeInfo const* cartridge, std::vector<int> const& colors) = 0;
    virtual APrinterStatusInfo GetPenInkSupplyEvent(CartridgeInfo const* cartridge, int color) = 0;
    virtual APrinterStatusInfo GetCartridgeEventByNames(trvutils::AQVString const& type,
                                                        trvutils::AQVString const& state,
                                                        trvutils::AArray const& colors) = 0;
    virtual int GetCartridgeSeverityLevel(CartridgeInfo const* cartridge) = 0;
    virtual std::list<UnsupportedCartridge> GetUnsupportedCartridges() = 0;
    virtual void GetSupportedCartridgeTypes(std::set<int>& types) = 0;
    virtual void GetSupportedCartridgeColors(int type, std::set<int>& colors) = 0;
    virtual void GetCartridgeColorNames(std::map<trvutils::AQVString, trvutils::AQVString>& names) = 0;
    virtual void GetDMFStatusConfigurationTemplate(trvutils::ADictionary& configuration) = 0;
    virtual bool DriverSupportsMultiInkReport() = 0;
    virtual void GetAllStatusReasons(ReasonList& reasons) = 0;
    virtual void GetReportableStatusReasons(ReasonList& reasons) = 0;
    virtual bool IsCartridgeInReserveModeReported() = 0;
    virtual PMResolution GetInputResolutionFor(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                               trvutils::AQVString const& pen) = 0;
    virtual PMResolution GetInputKResolutionFor(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                                trvutils::AQVString const& pen) = 0;
    virtual PMResolution GetOutputCMYResolutionFor(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                                   trvutils::AQVString const& pen) = 0;
    virtual void GetReportedOutputResolution(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                             NameList const& axisValues, trvutils::AQVString& text) = 0;
    virtual trvutils::AQVString GetDefaultPenConfiguration() = 0;
    virtual void Init(trvutils::AQVString const& model, IAttributeMgr* manager) = 0;
    virtual ~IPrinterInformation() = default;
    virtual IAttributeMgr* GetAttributeMgr() = 0;
    virtual void SetAttributeMgr(IAttributeMgr* manager) = 0;
    virtual void SetModel(trvutils::AQVString const& model) = 0;
    virtual AAttribute* GetPrinterNode() = 0;
    virtual PMResolution GetResolutionPair(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                           trvutils::AQVString const& pen, trvutils::AQVString const& section,
                                           trvutils::AQVString const& horizontalKey,
                                           trvutils::AQVString const& verticalKey) = 0;
    // The job's page (its physical page rectangle) in pixels from the origin;
    // the other two grow it by the overspray or the top-left extra skip of
    // the job's physical paper size.
    virtual PMRect GetPagePixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution) = 0;
    virtual PMRect GetOversprayPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution) = 0;
    virtual PMRect GetExtraSkipPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution) = 0;
    virtual void GetChildNamesExceptDefault(AAttributePath const& path, NameSet& names) = 0;
    virtual PMRect GetCustomPaperLimitsFromNode(AAttribute* source, double horizontal, double vertical) = 0;
    virtual PMRect GetCustomPaperMarginsFromNode(AAttribute* source, PMRect const& paper, double horizontal,
                                                 double vertical) = 0;
    virtual AAttribute* GetPaperSizeNode(trvutils::AQVString const& size) = 0;
    virtual AAttribute* GetPaperTypeDataNode(trvutils::AQVString const& media) = 0;
    virtual AAttribute* GetPrintQualityNode(trvutils::AQVString const& quality) = 0;
    virtual AAttributePath GetResolutionPath(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                             trvutils::AQVString const& pen) = 0;
    virtual AAttribute* GetResolutionNode(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                          trvutils::AQVString const& pen) = 0;
    virtual std::int64_t GetPCLMediaType(trvutils::AQVString const& media) = 0;
    virtual trvutils::AQVString GetMappedPrintQuality(trvutils::AQVString const& media,
                                                      trvutils::AQVString const& quality,
                                                      trvutils::AQVString const& pen) = 0;
    virtual void LoadPenConfigurations() = 0;
};

// The class registered for a role in the model's "class-registry"; empty on
// any failure.
trvutils::AQVString GetClassNameForRole(IAttributeMgr* manager, trvutils::AQVString const& model,
                                        trvutils::AQVString const& role);
// The model's node below "tamsel printers"; AQVNotFoundException
// "Printer root tag is not found." when no printer matches.
AAttribute* GetModelNode(IAttributeMgr* manager, trvutils::AQVString const& model);
// The element name of the first available printer that the model names by
// an identity value, by its name with blanks for underscores, or by its
// name; empty when none does.
void FindModelNodeName(IAttributeMgr* manager, trvutils::AQVString const& model, trvutils::AQVString& name);
trvutils::AQVString NodeNameWithBlanks(AAttribute* node);

// The process-wide map from class name to creator.
using PrinterInformationCreator = IPrinterInformation* (*)();
bool RegisterPrinterInformationClass(char const* name, PrinterInformationCreator creator);
IPrinterInformation* CreateRegisteredPrinterInformation(char const* name);

#endif
