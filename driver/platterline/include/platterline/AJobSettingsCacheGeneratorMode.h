// "jsCacheGenerator": builds the job settings of every model of the bundle's
// database and saves each as the model's cache file
// <bundle>/Contents/Resources/XMLData/Settings/<model>.jtz.
#ifndef PLATTERLINE_AJOBSETTINGSCACHEGENERATORMODE_H
#define PLATTERLINE_AJOBSETTINGSCACHEGENERATORMODE_H

#include <platterline/AExtraFilterRunMode.h>

#include <trvutils/AQVString.h>

class AJobSettingsCacheGeneratorMode : public AExtraFilterRunMode {
public:
    using AExtraFilterRunMode::AExtraFilterRunMode;
    // 0 when every model's cache file was written; a failing model makes
    // the result 1 but the others are still written.
    int Run() override;

private:
    bool GenerateSettings(trvutils::AQVString const& model);
};

#endif
