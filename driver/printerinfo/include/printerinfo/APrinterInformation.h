// The printer information of the driver's models, and its QLM variant.
#ifndef PRINTERINFO_APRINTERINFORMATION_H
#define PRINTERINFO_APRINTERINFORMATION_H

#include <printerinfo/APrinterInfoMaps.h>
#include <printerinfo/AXMLPDLProvider.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ASharedObject.h>

#include <memory>
#include <vector>

// Answers the driver's questions about one printer model: its abilities, paper, resolutions,
// raster formats, cartridges and status events. The model name and the attribute manager come in
// through Init or their setters, and lookups go to attribute nodes below the model's printer node.
// Some methods take names such as media, quality and pen configuration, others take a job's
// settings and answer for that job. Code maps, registries and status reasons are kept in members,
// so an object carries state that belongs to its model. A QLM variant derives from the class and
// overrides two of its answers.
class APrinterInformation : public IPrinterInformation {
public:
    APrinterInformation();
    ~APrinterInformation() override;
    // Copying is ruled out because the class keeps raw pointers, among them the held manager. A
    // member-wise copy would share that reference without taking one of its own.
    APrinterInformation(APrinterInformation const&) = delete;
    APrinterInformation& operator=(APrinterInformation const&) = delete;

    trvutils::AQVString GetClassName(trvutils::AQVString const& role) override;
    trvutils::AQVString GetRegion() override;
    // Answers from the stored name alone, so it needs neither a manager nor a printer node.
    trvutils::AQVString GetModel() override { return model_; }
    trvutils::AQVString GetModelNodeName() override;
    void GetIOInterfaceFactoryNames(NameList& names) override;
    // The flag is told to the object from outside and simply stored; HasStatusEngine gives back
    // the last value set.
    void SetHasStatusEngine(bool has) override { hasStatusEngine_ = has; }
    bool HasStatusEngine() override { return hasStatusEngine_; }
    bool IsReversePageOrderDefault() override;
    bool SupportsAutoDuplex() override;
    bool SupportsSpeedMech() override;
    // This answer and the next are fixed for the class and do not depend on the model. A variant
    // that behaves differently has to override them, as the QLM class does with IsQLMPrinter.
    bool CanCancelCommandStream() override { return true; }
    bool ContinuesOnRecoverableError() override { return false; }
    // Callers that hold just the interface can tell the QLM variant by this answer, without a
    // cast.
    bool IsQLMPrinter() override { return false; }
    bool GetFixedTrueAnswer() override { return true; }
    bool SupportsAutoWidthSensor() override;
    bool NeedsToSendMargins() override;
    bool SupportsBornOnDate() override;
    bool HasPersistentDryTime() override;
    bool NeedsImageOverBlackFix() override;
    bool SupportsResolutionsReporting() override;
    bool SupportsDynamicCounters() override;
    bool RequiresCDDiskClipping() override;
    std::int64_t GetDefaultInnerDiameter() override;
    std::int64_t GetDefaultOuterDiameter() override;
    std::int64_t GetDefaultTopOffset() override;
    std::int64_t GetDefaultLeftOffset() override;
    bool SupportsDeviceSubtypes() override;
    bool IsDigitalPhoto() override;
    void GetPaperSizeNames(NameSet& names) override;
    void GetPaperTypeNames(NameSet& names) override;
    void GetPrintQualityNames(NameSet& names) override;
    void GetPrintQualitiesForPaperType(trvutils::AQVString const& media, NameSet& names) override;
    void GetPaperSourceNames(NameSet& names) override;
    void GetColorModeNames(NameSet& names) override;
    void GetPenConfigurationNames(NameSet& names) override;
    void GetCustomColorSyncProfiles(bool absolutePaths, trvutils::ADictionary& profiles) override;
    void GetCustomColorSyncProfileSettings(bool absolutePaths, trvutils::ADictionary& settings) override;
    bool SupportsCustomPaper(trvutils::AQVString const& source) override;
    bool AllowsPrintingOnCustomPaper(trvutils::AQVString const& source) override;
    int GetProductType() override;
    trvutils::AQVString GetCSLResourceRepository() override;
    int GetMediaTypeEnum(trvutils::AQVString const& media) override;
    std::int64_t GetQualityMode(trvutils::AQVString const& quality) override;
    IDyeRegistry* GetDyeRegistry() override;
    std::int64_t GetRasterFlushBufferSize() override;
    int GetRenderModeProduct() override;
    AXMLPDLProvider* GetPDLProvider() override;
    trvutils::ABuffer GetPDLCommand(trvutils::AQVString const& name) override;
    std::int64_t GetPaperSizePCLCode(trvutils::AQVString const& size) override;
    trvutils::AQVString GetPaperSizePCLXLName(trvutils::AQVString const& size) override;
    trvutils::AQVString GetPaperTypePCLXLMediaType(trvutils::AQVString const& media) override;
    int GetRenderModeMedia(trvutils::AQVString const& media) override;
    std::int64_t GetQLMDriverMediaID(trvutils::AQVString const& media) override;
    std::int64_t GetRenderModeQuality(trvutils::AQVString const& quality) override;
    trvutils::AQVString GetPDLQualityCommand(trvutils::AQVString const& quality) override;
    // Gives the name of a command, not its bytes. GetPDLCommand is the method that takes a command
    // name and returns a buffer.
    trvutils::AQVString GetKeepAliveCommandName() override { return "pdl-qlm-keep-alive-command"; }
    trvutils::AQVString GetPaperSourceKey(trvutils::AQVString const& source, bool banner) override;
    std::int64_t GetPaperSourcePCLXLMediaSource(trvutils::AQVString const& source) override;
    PMRect GetPhysicalPaperSize(trvutils::AQVString const& size) override;
    // Numbers A and B answer -1 while number C answers 0, so one common test for "unset" does not
    // fit all three.
    long GetUnsetNumberA() override { return -1; }
    long GetUnsetNumberB() override { return -1; }
    // Control never comes back to the caller: the definition has to leave by an exception or end
    // the program, since returning from a noreturn function is undefined behaviour. Code placed
    // after a call may be dropped by the compiler.
    [[noreturn]] void GetNUVELQualityForPrintQuality() override;
    std::int64_t GetBandHeight() override;
    std::int64_t GetBandHeightMultiple() override;
    std::int64_t GetUnpaddingMultiplier() override;
    float GetExtraWidthFactor() override;
    PMRect GetOversprayMargins(trvutils::AQVString const& size, std::int64_t scaleIndex) override;
    PMRect GetTopLeftExtraSkip(trvutils::AQVString const& size) override;
    // The set orders and compares plain pointers. Two equal formats at different addresses both
    // stay in it, the order of iteration can change from run to run, and destroying the set
    // releases no format.
    std::set<IRasterFormat*> GetRasterFormats(IJobSettingsServer* jobSettings) override;
    std::int64_t GetOsselSlope(trvutils::AQVString const& media, trvutils::AQVString const& tableKey) override;
    std::int64_t GetOsselIntercept(trvutils::AQVString const& media, trvutils::AQVString const& tableKey) override;
    bool CanSkipWhiteSpace() override;
    PMRect GetCustomPaperLimits(trvutils::AQVString const& source, PMResolution const& resolution) override;
    PMRect GetCustomPaperMargins(trvutils::AQVString const& source, PMRect const& paper,
                                 PMResolution const& resolution) override;
    // Both rectangles are passed by non-const reference and carry the results, so a caller must
    // not pass rectangles whose old contents it still needs.
    void GetCustomPaperRange(PMRect& limits, PMRect& margins) override;
    // This form takes the job's settings; GetInputResolutionFor asks the same for a media, quality
    // and pen given by name, which needs no job.
    PMResolution GetInputResolution(IJobSettingsServer* jobSettings) override;
    PMResolution GetInputKResolution(IJobSettingsServer* jobSettings) override;
    PMResolution GetInputRGBResolution(IJobSettingsServer* jobSettings) override;
    PMResolution GetOutputKResolution(IJobSettingsServer* jobSettings) override;
    PMResolution GetOutputCMYResolution(IJobSettingsServer* jobSettings) override;
    std::int64_t GetLevelsPerColorK(IJobSettingsServer* jobSettings) override;
    std::int64_t GetLevelsPerColorCMY(IJobSettingsServer* jobSettings) override;
    trvutils::AQVString GetJobPrintMode(IJobSettingsServer* jobSettings) override;
    trvutils::AQVString GetJobAdjustedPrintMode(IJobSettingsServer* jobSettings) override;
    IRasterFormat* GetJobRasterFormat(IJobSettingsServer* jobSettings) override;
    bool IsBlackExtractionEnabled(IJobSettingsServer* jobSettings) override;
    bool RequiresSendingSeparatedWhiteBands() override;
    double GetBlackExtractionAccuracy(IJobSettingsServer* jobSettings) override;
    bool ReducesKChannel(IJobSettingsServer* jobSettings) override;
    IPensConfig* GetJobPensConfig(IJobSettingsServer* jobSettings) override;
    bool IsHighestQualityMode(IJobSettingsServer* jobSettings) override;
    int GetJobPCLMediaType(IJobSettingsServer* jobSettings) override;
    trvutils::AQVString GetJobPaperTypeCodeName(IJobSettingsServer* jobSettings) override;
    int GetJobPaperSizePCLCode(IJobSettingsServer* jobSettings) override;
    trvutils::AQVString GetEmptyString() override { return trvutils::AQVString(); }
    double GetBorderlessScale(IJobSettingsServer* jobSettings) override;
    PMRect GetJobPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution, bool fullBleed) override;
    std::uint64_t GetJobPixelHeight(IJobSettingsServer* jobSettings, PMResolution const& resolution) override;
    int GetKFortification(IJobSettingsServer* jobSettings) override;
    int GetUnsetNumberC() override { return 0; }
    // Gives a single integer, where GetInputRGBResolution gives a PMResolution with separate
    // horizontal and vertical values. The two cannot be exchanged without a conversion.
    std::uint64_t GetJobInputRGBResolution(IJobSettingsServer* jobSettings) override;
    IPenRegistry* GetCartridgeDyeSets() override;
    IPensConfigRegistry* GetPenConfigurationRegistry() override;
    // There are two results, the returned bool and the seconds written through the pointer. The
    // declaration promises no value in seconds when the answer is false, so test the bool before
    // using them.
    bool GetJobCancelingTimeout(double* seconds) override;
    int GetCompleteCancelingSequenceTimeout() override;
    void GetStatusDefaults(trvutils::ADictionary& defaults) override;
    APrinterStatusInfo GetPrinterStateEvent(int state) override;
    APrinterStatusInfo GetPrinterStateEventByName(trvutils::AQVString const& state) override;
    APrinterStatusInfo GetInternalErrorEvent(int error) override;
    // Takes a list of colours for one event, while GetPenInkSupplyEvent takes a single colour.
    // GetCartridgeEventByNames is the form for callers that have names instead of a cartridge
    // record.
    APrinterStatusInfo GetCartridgeEvent(CartridgeInfo const* cartridge, std::vector<int> const& colors) override;
    APrinterStatusInfo GetPenInkSupplyEvent(CartridgeInfo const* cartridge, int color) override;
    APrinterStatusInfo GetCartridgeEventByNames(trvutils::AQVString const& type, trvutils::AQVString const& state,
                                                trvutils::AArray const& colors) override;
    int GetCartridgeSeverityLevel(CartridgeInfo const* cartridge) override;
    std::list<UnsupportedCartridge> GetUnsupportedCartridges() override;
    void GetSupportedCartridgeTypes(std::set<int>& types) override;
    void GetSupportedCartridgeColors(int type, std::set<int>& colors) override;
    void GetCartridgeColorNames(std::map<trvutils::AQVString, trvutils::AQVString>& names) override;
    void GetDMFStatusConfigurationTemplate(trvutils::ADictionary& configuration) override;
    bool DriverSupportsMultiInkReport() override;
    void GetAllStatusReasons(ReasonList& reasons) override;
    void GetReportableStatusReasons(ReasonList& reasons) override;
    bool IsCartridgeInReserveModeReported() override;
    PMResolution GetInputResolutionFor(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                       trvutils::AQVString const& pen) override;
    PMResolution GetInputKResolutionFor(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                        trvutils::AQVString const& pen) override;
    PMResolution GetOutputCMYResolutionFor(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                           trvutils::AQVString const& pen) override;
    void GetReportedOutputResolution(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                     NameList const& axisValues, trvutils::AQVString& text) override;
    trvutils::AQVString GetDefaultPenConfiguration() override;
    void Init(trvutils::AQVString const& model, IAttributeMgr* manager) override;
    // Hands out the stored pointer without adding a reference, so the caller must not release it
    // unless it takes its own. The member starts as null, so the answer can be null.
    IAttributeMgr* GetAttributeMgr() override { return manager_; }
    void SetAttributeMgr(IAttributeMgr* manager) override;
    // Members such as printerNode_ and allReasons_ belong to the model they were read for. Code
    // that changes the model or the manager has to take these kept values into account.
    void SetModel(trvutils::AQVString const& model) override;
    AAttribute* GetPrinterNode() override;
    // The section and both key names are parameters, so one method can read different resolution
    // pairs of the same media, mode and pen.
    PMResolution GetResolutionPair(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                   trvutils::AQVString const& pen, trvutils::AQVString const& section,
                                   trvutils::AQVString const& horizontalKey,
                                   trvutils::AQVString const& verticalKey) override;
    PMRect GetPagePixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution) override;
    PMRect GetOversprayPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution) override;
    PMRect GetExtraSkipPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution) override;
    void GetChildNamesExceptDefault(AAttributePath const& path, NameSet& names) override;
    // Works on a source node that the caller has already found, with the resolution split into two
    // numbers; GetCustomPaperLimits takes the source's name and a PMResolution instead.
    PMRect GetCustomPaperLimitsFromNode(AAttribute* source, double horizontal, double vertical) override;
    PMRect GetCustomPaperMarginsFromNode(AAttribute* source, PMRect const& paper, double horizontal,
                                         double vertical) override;
    AAttribute* GetPaperSizeNode(trvutils::AQVString const& size) override;
    AAttribute* GetPaperTypeDataNode(trvutils::AQVString const& media) override;
    AAttribute* GetPrintQualityNode(trvutils::AQVString const& quality) override;
    // Yields the path as a value, while GetResolutionNode yields the node for the same three
    // names.
    AAttributePath GetResolutionPath(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                     trvutils::AQVString const& pen) override;
    AAttribute* GetResolutionNode(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                  trvutils::AQVString const& pen) override;
    std::int64_t GetPCLMediaType(trvutils::AQVString const& media) override;
    // Turns a print quality into the mode name under which resolution nodes are filed. The methods
    // with a mode parameter expect this mapped name; a plain quality passed there can lead to
    // another node or to none.
    trvutils::AQVString GetMappedPrintQuality(trvutils::AQVString const& media, trvutils::AQVString const& quality,
                                              trvutils::AQVString const& pen) override;
    void LoadPenConfigurations() override;

    // The converter's raster format of a job on the resolution node of
    // (media, mapped mode, pen): the colour mode's own "from-converter-<mode>
    // format", else the generic "from-converter format" (errors of the
    // generic read propagate). A 24-bit RGB format is widened to XRGB32 when
    // the job's brightening is off. One reference for the caller, or null.
    virtual IRasterFormat* GetConverterRasterFormat(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                                    trvutils::AQVString const& pen,
                                                    trvutils::AQVString const& colorMode, bool brightwakeActive);

protected:
    // Lookups below the printer node, links followed.
    AAttribute* Node(AAttributePath const& path);
    AAttribute* FindNode(AAttributePath const& path);
    bool HasNode(AAttributePath const& path);
    // The default comes with each call, so there is no class-wide answer for an entry that the
    // tree does not give.
    bool BooleanOr(char const* path, bool defaultValue);

private:
    // The job's resolution node at its mapped print mode, and the pen
    // configuration it was looked up for.
    AAttribute* GetJobResolutionNode(IJobSettingsServer* jobSettings, trvutils::AQVString* pen = nullptr);
    // The job's raster format carries a black plane to extract into.
    bool JobFormatHasBlackPlane(IJobSettingsServer* jobSettings);
    APrinterStatusInfo ReadEvent(AAttribute* event, int value, bool printerState);
    // Every reason of the model's status maps, as its events give them.
    void ReadAllStatusReasons(std::vector<ASharedObjectPtr<IIPPReason>>& reasons);
    // Takes the same media and table key as GetOsselSlope and GetOsselIntercept, plus the name of
    // the wanted value, so one search can serve both.
    std::int64_t FindOsselCompressValue(trvutils::AQVString const& media, trvutils::AQVString const& tableKey,
                                        char const* valueName);
    // Changes the rectangle in place and returns nothing. A caller that still needs the unscaled
    // margins has to copy them first, and a second call would scale them again.
    void ApplyOversprayMultipliers(PMRect& rect, std::int64_t scaleIndex);
    void LoadPenConfiguration(AAttribute* element);
    // The flag is the same choice that GetCustomColorSyncProfiles and
    // GetCustomColorSyncProfileSettings offer their callers as absolutePaths.
    trvutils::AQVString CompleteProfileURL(trvutils::AQVString const& url, bool absolutePath);

    trvutils::AQVString model_;
    // Null by default. Paths given to Node, FindNode and HasNode start below this printer node, so
    // they leave out the way to it from the root.
    AAttribute* printerNode_ = nullptr;
    // Each map is built at its first use and then lives as long as this object. A name that a map
    // lacks raises AQVNotFoundException instead of giving a default code, so code lookups can
    // throw.
    APrinterInfoMaps maps_;
    bool hasStatusEngine_ = false;
    IAttributeMgr* manager_ = nullptr;  // held
    // The three registries are null by default, so code that reads one must fill it first or cope
    // with null.
    IPenRegistry* penRegistry_ = nullptr;
    IPensConfigRegistry* pensConfigRegistry_ = nullptr;
    IDyeRegistry* dyeRegistry_ = nullptr;
    NameSet printQualityNames_;
    // Owned here and destroyed with this object. A plain pointer to the provider must be neither
    // deleted by its user nor kept longer than the printer information.
    std::unique_ptr<AXMLPDLProvider> pdlProvider_;
    // The model's status reasons, read once: a job asks for them at its start
    // and twice at its end, and the maps do not change once loaded.
    std::vector<ASharedObjectPtr<IIPPReason>> allReasons_;
    // A flag of its own is needed because an empty list is a valid result. For a model with 0
    // reasons, a test for emptiness would read the status maps again at each request.
    bool allReasonsRead_ = false;
};

// Shares the lookups and kept state of its base, and overrides just the QLM answer and the
// converter's raster format. Code that calls GetConverterRasterFormat through the base class gets
// this variant's format, since the method is virtual.
class AQLMPrinterInformation : public APrinterInformation {
public:
    bool IsQLMPrinter() override { return true; }
    // The converter's format in the variant without its filler component.
    IRasterFormat* GetConverterRasterFormat(trvutils::AQVString const& media, trvutils::AQVString const& mode,
                                            trvutils::AQVString const& pen, trvutils::AQVString const& colorMode,
                                            bool brightwakeActive) override;
};

#endif
