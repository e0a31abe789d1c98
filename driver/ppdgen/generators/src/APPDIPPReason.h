// A printer-state reason statement: its value is "text:" and the reason's
// message, translated into each language of the document, percent-escaped
// and cut into pieces of at most 186 bytes.
#ifndef PPDGEN_APPDIPPREASON_H
#define PPDGEN_APPDIPPREASON_H

#include "APPDAttribute.h"

#include <vector>

namespace PPDGeneration {

class APPDIPPReason : public APPDAttribute {
public:
    // One message text, or three: prefix, text and suffix. Count 1, or null.
    static IPPDAttribute* Create(AQVString const& name, AQVString const& spec, AQVString const& userText,
                                 std::vector<AQVString> const& messages, AQVString const& comment) noexcept;

    APPDIPPReason(AQVString const& name, AQVString const& spec, AQVString const& userText,
                  std::vector<AQVString> const& messages, AQVString const& comment);
    APPDIPPReason(APPDIPPReason const& other) = default;

    IPPDAttribute* Clone() override;
    AQVString ToString() override;
    void GetLocalizableTexts(StringList& texts) override;

private:
    // The statement value for one language: empty, or "text:" pieces.
    AQVString ReasonValue(AQVString const& language);

    std::vector<AQVString> messages_;
    std::vector<AQVString> escaped_;
};

}  // namespace PPDGeneration

#endif
