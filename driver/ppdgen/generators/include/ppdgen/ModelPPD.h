// What the driver's CUPS interface needs of PPD generation, in one place:
// the bundle's database loaded with the installed profile folder, the PPD
// languages of the bundle, the names a model is listed under, and the text
// of a model's PPD for the CUPS version of the process.
#ifndef PPDGEN_MODELPPD_H
#define PPDGEN_MODELPPD_H

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <string>
#include <vector>

class IAttributeMgr;

namespace PPDGeneration {

class IPPDPrinterInfo;

// The bundle becomes the driver bundle whose installed paths the PPD names;
// its database is LoadDriverDatabase's, with the installed bundle's
// resources for "$pm-res$" (so "$pm-res$/ICCProfiles" is the installed
// profile folder). Count 1 for the caller; raises when the database cannot
// be loaded.
IAttributeMgr* LoadInstalledDriverDatabase(trvutils::ABundle const& bundle);

// The bundle's "QVPPDLanguages" split at blanks (empty pieces dropped).
std::vector<trvutils::AQVString> BundlePPDLanguages(trvutils::ABundle const& bundle);

// The names a model is listed under: its make-and-model name first, then
// every other product name in sorted order.
std::vector<trvutils::AQVString> ModelListNames(IPPDPrinterInfo* info);

// The keyword of the PPD statement that carries the printer's IEEE 1284
// device ID.
inline constexpr char kDeviceIDKeyword[] = "1284DeviceID";

// The IEEE 1284 device ID the model's printer reports ("MFG:...;MDL:...;"),
// as its PPD carries it: the value of the "1284DeviceID" entry of the
// model's attributes list; empty when it has none.
trvutils::AQVString ModelDeviceID(IPPDPrinterInfo* info);

// The model's PPD as the driver interface prints it for the CUPS version
// of the process environment: from 1.2 on one PPD with every language of
// `languages`; before, the PPD in `language`. The model is the element name
// of its node; its job settings come from the bundle's cache file
// "Settings/<model>.jtz". False with one line of explanation in `error`
// and `text` untouched.
bool GenerateModelPPD(IAttributeMgr* database, trvutils::ABundle const& bundle, trvutils::AQVString const& model,
                      std::vector<trvutils::AQVString> const& languages, trvutils::AQVString const& language,
                      std::string& text, std::string& error);

}  // namespace PPDGeneration

#endif
