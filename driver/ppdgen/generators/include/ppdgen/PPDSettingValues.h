// The setting-value classes and their registry. Values of "QVPaperInfo",
// "TRVPaperSource" and "QVPaperType" get their own classes; every other
// setting the generic one ("PPDSettingValueGenericID").
#ifndef PPDGEN_PPDSETTINGVALUES_H
#define PPDGEN_PPDSETTINGVALUES_H

#include <ppdgen/IPPDSettingValue.h>

namespace PPDGeneration {

using SettingValueCreator = IPPDSettingValue* (*)(trvutils::ISettingValue* value);

// Enters the creator unless the name has one already (the first stays).
bool RegisterSettingValueCreator(AQVString const& settingName, SettingValueCreator creator);
// The value made by the creator of the setting's name, else by the generic
// one; raises AQVNotFoundException when neither is registered.
IPPDSettingValue* CreateSettingValue(AQVString const& settingName, trvutils::ISettingValue* value);

// A colour model: colour space as the CUPS raster header numbers it. Empty
// names are derived from the colour space and bits ("RGB", "Color" ...).
IPPDSettingValue* CreateColorModelValue(int colorSpace, std::int64_t bitsPerColor, int colorOrder,
                                        AQVString const& codeName, AQVString const& userName) noexcept;
// A resolution named "HxVdpi" / "H x V dpi" (truncated to integers).
IPPDSettingValue* CreateResolutionValue(PMResolution const& resolution) noexcept;
// An ICC profile over a colour-matching profile value (retained).
IPPDSettingValue* CreateICCProfileValue(trvutils::ISettingValue* value) noexcept;

}  // namespace PPDGeneration

#endif
