// Questions about a model's job settings that need more than one setting.
#ifndef LEGACYUTILITY_AJOBSETTINGSSERVER_H
#define LEGACYUTILITY_AJOBSETTINGSSERVER_H

#include <legacyutility/ATamselValueTypeUnique.h>

namespace classic {

class AJobSettings;

class AJobSettingsServer {
public:
    // Borrows the settings for its own lifetime.
    explicit AJobSettingsServer(AJobSettings& settings) noexcept : settings_(settings) {}

    // Whether the paper-size setting offers a borderless size of the same
    // dimensions (within one point): a borderless value of the same size,
    // or, for a custom size without a framed size of its dimensions, the
    // custom borderless size. Raises AQVNotFoundException when the settings
    // have no paper-size setting.
    bool GetPaperSizeBorderlessAnalog(APaperSizeUnique const& size);

private:
    AJobSettings& settings_;
};

}  // namespace classic

#endif
