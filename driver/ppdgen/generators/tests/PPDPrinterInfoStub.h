// A PPD input that describes nothing: every list is missing, every name
// empty, no printer status. Tests derive from it and answer what they need.
#ifndef PPDGEN_TESTS_PPDPRINTERINFOSTUB_H
#define PPDGEN_TESTS_PPDPRINTERINFOSTUB_H

#include <ppdgen/IPPDPrinterInfo.h>

#include <trvutils/AQVException.h>

namespace PPDGeneration {

// Answers every query of the printer description with as little as its signature allows, so that a
// test class overrides only what it is about. Lists and optional ranges are reported as missing
// through false, names come back empty, and lookups that have to return a number or a status
// throw. Getters that fill a caller's container either clear it or leave it alone, so a caller
// should pass in an empty one.
class PPDPrinterInfoStub : public IPPDPrinterInfo {
public:
    bool GetAttributesList(EntryList&) override { return false; }
    bool GetOptionsList(EntryList&) override { return false; }
    bool GetConstraintsList(EntryList&) override { return false; }
    bool SupportsAutoDuplex() override { return false; }
    // The one yes-or-no answer here that is true; a test about page order has to take it into
    // account.
    bool IsReversePageOrderDefault() override { return true; }
    AQVString GetModelName() override { return AQVString(); }
    AQVString GetNickName() override { return AQVString(); }
    AQVString GetShortNickName() override { return AQVString(); }
    AQVString GetPrinterFile() override { return AQVString(); }
    AQVString GetIconFile() override { return AQVString(); }
    AQVString GetProductName() override { return AQVString(); }
    AQVString GetManufacturer() override { return AQVString(); }
    // Leaves the set as it came, whereas the two getters below empty their vectors.
    void GetProducts(std::set<AQVString>&) override {}
    void GetUpdaters(std::vector<AQVString>& classNames) override { classNames.clear(); }
    void GetUpdaterKeywords(AQVString const&, std::vector<AQVString>& keywords) override { keywords.clear(); }
    std::vector<IPPDSettingValue*> const& GetICCProfiles() override { return none_; }
    bool GetCustomICCProfileIdRange(std::int64_t&, std::int64_t&) override { return false; }
    std::vector<IPPDSettingValue*> const& GetResolutions() override { return none_; }
    std::vector<IPPDSettingValue*> const& GetColorModels() override { return none_; }
    void GetPresets(std::vector<IPPDAttribute*>& presets) override { presets.clear(); }
    void GetIPPReasons(std::vector<IIPPReason*>&) override {}
    // A factor of 1.0 leaves sizes as they are.
    double GetBorderlessScalingFactor(AQVString const&, PMRect const&) override { return 1.0; }
    // Returns normally without touching either rectangle; to describe a printer without custom
    // sizes, a test overrides this and throws.
    void GetCustomPaperSizeLimits(PMRect&, PMRect&) override {}
    void GetPrintQualitiesForPaperType(AQVString const&, std::set<AQVString>&) override {}
    AQVString GetDefaultPrintQualityForPaperType(AQVString const&) override { return AQVString(); }
    void GetMarkers(std::map<AQVString, AQVString>& markers) override { markers.clear(); }
    // No diameter could serve as a "not known" value, so absence is an exception, which fails the
    // entry that asked.
    int GetDefaultInnerDiameter() override { throw trvutils::AQVNotFoundException("no inner diameter"); }
    int GetDefaultOuterDiameter() override { throw trvutils::AQVNotFoundException("no outer diameter"); }
    void GetDisallowedMediaTypesForPaperSize(AQVString const&, std::vector<AQVString>&) override {}
    void GetDisallowedQualitiesForPaperSize(AQVString const&, std::vector<AQVString>&) override {}
    void GetPaperTypesWithColorSyncProfiles(std::vector<AQVString>&) override {}
    std::string GetRasterizerOptions(AQVString const&, AQVString const&) override { return {}; }
    IPrinterStatus* GetPrinterStatus() override { throw trvutils::AQVInternalException("no printer status"); }

private:
    // Stays empty for the object's whole life. The getters above return references to it, and
    // these are valid only as long as the stub is.
    std::vector<IPPDSettingValue*> none_;
};

}  // namespace PPDGeneration

#endif
