// The model's ICC profiles sorted for the PPD: the profiles to offer, the
// standard colour-space profiles (sRGB first, then Adobe RGB) and those in
// the custom range. Under CUPS 1.2 or later a model with nothing but
// standard profiles offers those (the lists are exchanged).
#ifndef PPDGEN_AICCPROFILESGENERATOR_H
#define PPDGEN_AICCPROFILESGENERATOR_H

#include <ppdgen/IPPDJobSettingsInfo.h>

#include <cstdint>
#include <set>

namespace PPDGeneration {

class IPPDGenerator;

class AICCProfilesGenerator {
public:
    // Nothing happens without a PPD input.
    void InitICCProfiles(IPPDGenerator* context);

protected:
    SettingValueList offered_;
    SettingValueList standard_;
    SettingValueList custom_;
    std::set<AQVString> standardColorSpaces_;
    std::int64_t firstCustomId_ = 0;
    std::int64_t customIdCount_ = 0;
    bool exchanged_ = false;
};

}  // namespace PPDGeneration

#endif
