// The PPD input of one model: what generation reads of the model's printer
// description. The generator lists come from "other-printer-settings ppd";
// each entry is a dictionary whose "code-name" is the entry's element name.
#ifndef PPDGEN_IPPDPRINTERINFO_H
#define PPDGEN_IPPDPRINTERINFO_H

#include <ppdgen/IPPDSettingValue.h>

#include <trvutils/ADictionary.h>

#include <PrintCore/PMDefinitions.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace PPDGeneration {

class IPPDAttribute;

using EntryList = std::vector<trvutils::ADictionary>;

class IPPDPrinterInfo {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // False, with the list untouched, when the description has no such list.
    virtual bool GetAttributesList(EntryList& entries) = 0;
    virtual bool GetOptionsList(EntryList& entries) = 0;
    virtual bool GetConstraintsList(EntryList& entries) = 0;
    // "other-printer-settings supports-auto-duplex", false when absent.
    virtual bool SupportsAutoDuplex() = 0;
    // The model's resolutions and colour models, owned by the input.
    virtual std::vector<IPPDSettingValue*> const& GetResolutions() = 0;
    virtual std::vector<IPPDSettingValue*> const& GetColorModels() = 0;
    // The paper type's default quality when the type supports it, else empty.
    virtual trvutils::AQVString GetDefaultPrintQualityForPaperType(trvutils::AQVString const& paperType) = 0;
    // The description's "disallowed-media-types" / "disallowed-qualities" of
    // a paper size (the list is emptied first; an empty name leaves it).
    virtual void GetDisallowedMediaTypesForPaperSize(
        trvutils::AQVString const& paperSize, std::vector<trvutils::AQVString>& types) = 0;
    virtual void GetDisallowedQualitiesForPaperSize(
        trvutils::AQVString const& paperSize, std::vector<trvutils::AQVString>& qualities) = 0;
    // The qualities the description supports for the paper type (added).
    virtual void GetPrintQualitiesForPaperType(
        trvutils::AQVString const& paperType, std::set<trvutils::AQVString>& qualities) = 0;
    // Paper types with colour profiles of their own; raises when the
    // description has no profile matrix.
    virtual void GetPaperTypesWithColorSyncProfiles(std::vector<trvutils::AQVString>& types) = 0;
    // The disc's default printable ring in tenths of a millimetre; each
    // raises when the description lacks it.
    virtual int GetDefaultInnerDiameter() = 0;
    virtual int GetDefaultOuterDiameter() = 0;

    // Paper sizes, ICC profiles and presets.
    // The model's ICC profiles (sorted by "ID", then the custom slots),
    // owned by the input.
    virtual std::vector<IPPDSettingValue*> const& GetICCProfiles() = 0;
    // The IDs reserved for custom profiles; false, outputs untouched, when
    // the model reserves none.
    virtual bool GetCustomICCProfileIdRange(std::int64_t& first, std::int64_t& last) = 0;
    // "APPrinterPreset" attributes sorted by option keyword; one reference
    // each for the caller (the list is emptied first).
    virtual void GetPresets(std::vector<IPPDAttribute*>& presets) = 0;
    // How much a borderless page of the paper is scaled up to cover the
    // overspray; the rectangle is the printable one (top, left, bottom, right).
    virtual double GetBorderlessScalingFactor(trvutils::AQVString const& paper, PMRect const& pageRect) = 0;
    // Custom sizes: limits (minimum height, minimum width, maximum height,
    // maximum width) and hardware margins (top, left, bottom, right), points.
    virtual void GetCustomPaperSizeLimits(std::array<double, 4>& limits, std::array<double, 4>& margins) = 0;
    virtual ~IPPDPrinterInfo() = default;
};

}  // namespace PPDGeneration

#endif
