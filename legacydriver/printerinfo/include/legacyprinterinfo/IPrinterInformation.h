// The older driver's per-model printer information: the queries its PPD
// writers, repository server and print-ticket settings ask of the printer
// description. Reference-counted; ACRPrinterInformation::Create makes one.
#ifndef LEGACYPRINTERINFO_IPRINTERINFORMATION_H
#define LEGACYPRINTERINFO_IPRINTERINFORMATION_H

#include <legacyutility/AEnumeratedValueType.h>
#include <legacyutility/ATamselValueTypeUnique.h>
#include <legacyutility/ClassicTypes.h>

#include <printerdb/AAttribVal.h>

#include <PrintCore/PMDefinitions.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class AAttribute;
class IAttributeMgr;
class IPrinterInformation;

namespace classic {

class AJobSettings;

// Orders keys as the older code does: CFStringCompare without options.
struct AQVStringLess {
    bool operator()(AQVString const& a, AQVString const& b) const { return a.Compare(b, 0) == kCFCompareLessThan; }
};
struct AColorSyncProfileLess {
    bool operator()(AColorSyncProfileUnique const& a, AColorSyncProfileUnique const& b) const
    {
        return a.IsLessThan(b);
    }
};

using AttributeTable = std::map<AQVString, AAttribVal, AQVStringLess>;
using AColorSyncProfileSet = std::set<AColorSyncProfileUnique, AColorSyncProfileLess>;

// A model's list of values in description order and its default (empty when
// the list's "Default" names none of them).
template <class T>
struct AValueList {
    std::vector<T> values;
    T defaultValue;
};

class IPrinterInformation {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual AQVString GetPrinterKind() const = 0;
    virtual void SetPrinterKind(AQVString const& kind) = 0;
    virtual std::uint32_t GetVersion() const = 0;
    virtual void SetVersion(std::uint32_t version) = 0;
    virtual AQVString GetModelName() const = 0;
    virtual AAttribute* GetModelAttribute() = 0;
    virtual AttributeTable GetPDEs() = 0;
    virtual AttributeTable GetPrinterTicketStd() = 0;

    // Booleans of the model; false when absent, "Invalid type in
    // AAttribVal::GetBoolean" when not boolean.
    virtual bool SupportsColor() = 0;
    virtual bool SupportsBrightness() = 0;
    virtual bool SupportsSaturation() = 0;
    virtual bool SupportsColorTone() = 0;
    virtual bool SupportsAutoDuplex() = 0;
    virtual bool ShipsWithAutoDuplexer() = 0;
    virtual bool SupportsAutoCutter() = 0;
    virtual bool SupportsPenConfigUI() = 0;
    virtual bool IsReversePageOrderDefault() = 0;
    // Presence of the node.
    virtual bool SupportsOptimization() = 0;
    virtual bool HasDuplexerCustomPaperInfo() = 0;
    virtual bool DontValidateCustomPaperSize() = 0;
    virtual bool SupportsCustomPaperSize(AQVString const& paperSource) = 0;

    virtual AValueList<APaperSizeUnique> GetPaperSizes() = 0;
    virtual AValueList<APaperTypeUnique> GetPaperTypes() = 0;
    virtual AValueList<APaperSourceUnique> GetPaperSources() = 0;
    virtual AValueList<AEnumeratedValueType<PrintQualityMode>> GetPrintQualities() = 0;
    virtual AValueList<AEnumeratedValueType<ColorOptions>> GetColorModes() = 0;
    virtual AValueList<AEnumeratedValueType<InstalledPensType>> GetPenConfigurations() = 0;

    virtual AColorSyncProfileSet GetColorSyncProfiles() = 0;
    // In points for a resolution of 72 by 72 (description units are 1/2400 inch).
    virtual PMRect GetCustomPaperRange(AQVString const& paperSource, PMResolution const& resolution) = 0;
    virtual PMRect GetCustomPaperMargins(AQVString const& paperSource, PMRect const& paperSize,
                                         PMResolution const& resolution) = 0;
    // Top, left, bottom, right in 1/2400 inch; `unused` has no effect.
    virtual PMRect GetOverspraySize(AQVString const& paperSize, int unused) = 0;
    virtual AQVString GetTicketMapping(std::int32_t ticketValue, AQVString const& settingCodeName) = 0;

    // What the job-settings parser builds the model's job settings from:
    // the database and the newer printer information of the model (borrowed).
    virtual IAttributeMgr* GetDatabase() = 0;
    virtual ::IPrinterInformation* GetEngineInformation() = 0;

    virtual ~IPrinterInformation();
};

class APrinterInformation : public IPrinterInformation {
public:
    // Only the older build asks these.
    virtual void GetDisallowedPaperTypeList(AQVString const& paperSize, std::vector<AQVString>& names) = 0;
    virtual void GetDisallowedQualitiesForPaperSize(AQVString const& paperSize, std::vector<AQVString>& names) = 0;
    virtual std::vector<AEnumeratedValueType<PrintQualityMode>>
    GetPrintQualitiesForPaperType(AQVString const& paperType) = 0;
    ~APrinterInformation() override;
};

class ACRPrinterInformation {
public:
    // New printer information of the model (count 1), owned by the caller.
    // The job settings are not used (the repository server passes null).
    static APrinterInformation* Create(AQVString const& model, IAttributeMgr* database, AJobSettings* settings);
};

namespace PrinterInfoXMLUtility {
// The node's element name with every underscore replaced by a blank.
AQVString MakeDefaultModelName(AAttribute* node);
}  // namespace PrinterInfoXMLUtility

}  // namespace classic

#endif
