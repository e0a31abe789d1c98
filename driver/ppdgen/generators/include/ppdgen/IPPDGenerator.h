// The PPD generator of one model: runs the generator classes the model's
// printer description names (attributes list, page sizes, options list,
// constraints list) into a new document, and sets its languages.
//
// Calling order of the run modes: make the PPD input and the job-settings
// input, Create, Generate (false: no PPD), then SetLanguage / SetLanguages,
// then GetPPD and its ToString.
#ifndef PPDGEN_IPPDGENERATOR_H
#define PPDGEN_IPPDGENERATOR_H

#include <trvutils/AQVString.h>

#include <vector>

namespace PPDGeneration {

using trvutils::AQVString;

class IPPD;
class IPPDJobSettingsInfo;
class IPPDPrinterInfo;

class IPPDGenerator {
public:
    // Retains both inputs (either may be null); null when it cannot be made.
    static IPPDGenerator* Create(IPPDPrinterInfo* printerInfo, IPPDJobSettingsInfo* jobSettingsInfo) noexcept;

    // A new document; true when every step wrote what it had to write. An
    // exception of the page-size step passes to the caller.
    virtual bool Generate() = 0;
    virtual AQVString GetLanguage() = 0;
    // An empty locale changes nothing.
    virtual void SetLanguage(AQVString const& locale) = 0;
    virtual std::vector<AQVString> GetLanguages() = 0;
    // Nothing under a CUPS version below 1.2 or for an empty list.
    virtual void SetLanguages(std::vector<AQVString> const& locales) = 0;
    virtual IPPD* GetPPD() = 0;
    virtual IPPDPrinterInfo* GetPrinterInfo() = 0;
    virtual IPPDJobSettingsInfo* GetJobSettingsInfo() = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPPDGenerator() = default;
};

}  // namespace PPDGeneration

#endif
