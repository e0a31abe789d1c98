// The PPD input of one model: what generation reads of the model's printer
// description. The generator lists come from "other-printer-settings ppd";
// each entry is a dictionary whose "code-name" is the entry's element name.
#ifndef PPDGEN_IPPDPRINTERINFO_H
#define PPDGEN_IPPDPRINTERINFO_H

#include <ppdgen/IPPDSettingValue.h>

#include <trvutils/ADictionary.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class IAttributeMgr;
class IIPPReason;
class IPrinterStatus;

namespace PPDGeneration {

class IPPDAttribute;

using EntryList = std::vector<trvutils::ADictionary>;

class IPPDPrinterInfo {
public:
    // The input of the model whose node is "tamsel printers <model>" (the
    // element name exactly); the device URI is the printer the status asks.
    // Null when the model's printer information or node cannot be had.
    static IPPDPrinterInfo* Create(trvutils::AQVString const& model, IAttributeMgr* manager,
                                   trvutils::AQVString const& deviceURI) noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;
    // False, with the list untouched, when the description has no such list.
    virtual bool GetAttributesList(EntryList& entries) = 0;
    virtual bool GetOptionsList(EntryList& entries) = 0;
    virtual bool GetConstraintsList(EntryList& entries) = 0;
    // "other-printer-settings supports-auto-duplex", false when absent.
    virtual bool SupportsAutoDuplex() = 0;
    // "other-printer-settings reverse-page-order-default", true when absent.
    virtual bool IsReversePageOrderDefault() = 0;
    // Names from "printer-ticket standard"; empty when absent.
    virtual trvutils::AQVString GetModelName() = 0;
    virtual trvutils::AQVString GetNickName() = 0;
    virtual trvutils::AQVString GetShortNickName() = 0;
    // The description file the model node was read from.
    virtual trvutils::AQVString GetPrinterFile() = 0;
    // "pbm-info Default icon-file".
    virtual trvutils::AQVString GetIconFile() = 0;
    // The model node's element name.
    virtual trvutils::AQVString GetProductName() = 0;
    virtual trvutils::AQVString GetManufacturer() = 0;
    // The product names (added; the set is not emptied).
    virtual void GetProducts(std::set<trvutils::AQVString>& products) = 0;
    // The updater classes under "other-printer-settings ppd updaters" and
    // their keywords, in document order (the lists are emptied first).
    virtual void GetUpdaters(std::vector<trvutils::AQVString>& classNames) = 0;
    virtual void GetUpdaterKeywords(trvutils::AQVString const& className,
                                    std::vector<trvutils::AQVString>& keywords) = 0;
    // The model's ICC profiles (by "ID") then the custom slots, owned by the
    // input.
    virtual std::vector<IPPDSettingValue*> const& GetICCProfiles() = 0;
    // The IDs of the custom profile slots; false (outputs untouched) without.
    virtual bool GetCustomICCProfileIdRange(std::int64_t& first, std::int64_t& last) = 0;
    // The model's resolutions and colour models, owned by the input.
    virtual std::vector<IPPDSettingValue*> const& GetResolutions() = 0;
    virtual std::vector<IPPDSettingValue*> const& GetColorModels() = 0;
    // "APPrinterPreset" attributes sorted by preset name; one reference each
    // for the caller (the list is emptied first).
    virtual void GetPresets(std::vector<IPPDAttribute*>& presets) = 0;
    // The vendor's printer-state reasons; one reference each for the caller.
    virtual void GetIPPReasons(std::vector<IIPPReason*>& reasons) = 0;
    // The scale that makes a borderless page (top, left, bottom, right in
    // points) cover the paper's overspray.
    virtual double GetBorderlessScalingFactor(trvutils::AQVString const& paper, PMRect const& rect) = 0;
    virtual void GetCustomPaperSizeLimits(PMRect& limits, PMRect& margins) = 0;
    // The qualities the description supports for the paper type (added).
    virtual void GetPrintQualitiesForPaperType(trvutils::AQVString const& paperType,
                                               std::set<trvutils::AQVString>& qualities) = 0;
    // The paper type's default quality when the type supports it, else empty.
    virtual trvutils::AQVString GetDefaultPrintQualityForPaperType(trvutils::AQVString const& paperType) = 0;
    // Cartridge colour code name to user name (the map is emptied first).
    virtual void GetMarkers(std::map<trvutils::AQVString, trvutils::AQVString>& markers) = 0;
    // The disc's default printable ring in tenths of a millimetre; each
    // raises when the description lacks it.
    virtual int GetDefaultInnerDiameter() = 0;
    virtual int GetDefaultOuterDiameter() = 0;
    // The description's "disallowed-media-types" / "disallowed-qualities" of
    // a paper size (the list is emptied first; an empty name leaves it).
    virtual void GetDisallowedMediaTypesForPaperSize(trvutils::AQVString const& paperSize,
                                                     std::vector<trvutils::AQVString>& types) = 0;
    virtual void GetDisallowedQualitiesForPaperSize(trvutils::AQVString const& paperSize,
                                                    std::vector<trvutils::AQVString>& qualities) = 0;
    // Paper types with colour profiles of their own; raises when the
    // description has no profile matrix.
    virtual void GetPaperTypesWithColorSyncProfiles(std::vector<trvutils::AQVString>& types) = 0;
    // What the PDF-to-raster program is told for a job of this media type
    // and print quality once the model's rules have made the pair valid, as
    // job options ("Resolution=HxVdpi", then "TRVICCProfileId2=q" when the
    // pair prints through a profile); empty when the model cannot say.
    virtual std::string GetRasterizerOptions(trvutils::AQVString const& paperType,
                                             trvutils::AQVString const& quality) = 0;
    // The printer's status with its connection to the device URI, made on
    // first use and owned by the input; raises when it cannot be made.
    virtual IPrinterStatus* GetPrinterStatus() = 0;
    virtual ~IPPDPrinterInfo() = default;
};

}  // namespace PPDGeneration

#endif
