/*
 * Produces the PPD text for one printer model and supplies the facts a caller needs around it: the
 * driver database, the bundle's languages, the names a model goes by and its device ID. The
 * database that LoadInstalledDriverDatabase returns is of the type GenerateModelPPD takes as
 * input. GenerateModelPPD then builds a chain in which a later object needs the earlier ones:
 * printer info, job settings, a generator over both, and the document that is turned into text. A
 * broken link ends the chain with a message naming the model.
 */
#include <ppdgen/ModelPPD.h>

#include "APPDGenericGenerators.h"
#include "DriverInstallPaths.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDDriverBundle.h>

#include <frontend/ACUPSEnvironment.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/JobSettingsCacheURLUtility.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <trvutils/UTF8Text.h>

#include <set>

namespace PPDGeneration {

using trvutils::AQVString;

// The database is read from the given bundle, but its resources come from the bundle at the
// installed path, so the two may be different directories.
IAttributeMgr* LoadInstalledDriverDatabase(trvutils::ABundle const& bundle)
{
    SetDriverBundle(bundle);
    return ::LoadDriverDatabase(bundle, DriverBundleResources(GetDriverInstallPaths().bundlePath));
}

// A missing entry, or one that is not a string, gives an empty list rather than an error. The
// value "en de fr" gives three languages, in that order.
std::vector<AQVString> BundlePPDLanguages(trvutils::ABundle const& bundle)
{
    std::vector<AQVString> languages;
    CFTypeRef value = bundle.GetValueForInfoKey(AQVString("QVPPDLanguages"));
    // An Info.plist value can be of another property-list type, such as an array, and the
    // static_cast below does not check, so the type is tested first.
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
        return languages;
    }
    std::vector<AQVString> pieces;
    AQVString(static_cast<CFStringRef>(value)).ParseDelimitedString(' ', pieces);
    for (AQVString const& piece : pieces) {
        // Empty pieces are dropped so that doubled or trailing spaces cannot add a language
        // without a name.
        if (!piece.IsEmpty()) {
            languages.push_back(piece);
        }
    }
    return languages;
}

// The model's own name comes first and the other products follow in the set's order. A caller may
// therefore take the front as the main name, but must check for an empty list, which a null info
// gives.
std::vector<AQVString> ModelListNames(IPPDPrinterInfo* info)
{
    std::vector<AQVString> names;
    if (info == nullptr) {
        return names;
    }
    AQVString const product = info->GetModelName();
    names.push_back(product);
    std::set<AQVString> products;
    info->GetProducts(products);
    for (AQVString const& name : products) {
        // The product set may hold the model name too; skipping it keeps that name from being
        // listed twice.
        if (!(name == product)) {
            names.push_back(name);
        }
    }
    return names;
}

// Returns the value of the first attribute entry named by kDeviceIDKeyword. An empty result can
// mean a null info, an unavailable attribute list or no such entry; the caller cannot tell these
// apart.
AQVString ModelDeviceID(IPPDPrinterInfo* info)
{
    EntryList entries;
    if (info == nullptr || !info->GetAttributesList(entries)) {
        return AQVString();
    }
    for (trvutils::ADictionary const& entry : entries) {
        if (EntryString(entry, "name") == AQVString(kDeviceIDKeyword)) {
            return EntryString(entry, "value");
        }
    }
    return AQVString();
}

// On failure only error is set, and on success only text, so neither says anything unless the
// returned bool is looked at first.
bool GenerateModelPPD(IAttributeMgr* database, trvutils::ABundle const& bundle, AQVString const& model,
                      std::vector<AQVString> const& languages, AQVString const& language, std::string& text,
                      std::string& error)
{
    std::string const name = UTF8Text(model);
    ASharedObjectPtr<IPPDPrinterInfo> info(IPPDPrinterInfo::Create(model, database, AQVString()), false);
    if (!info) {
        error = "Cannot create IPPDPrinterInfo for " + name;
        return false;
    }
    // The settings file is found by the model name alone: a model "X100" leads to
    // "Settings/X100.jtz", looked up for the given bundle.
    AQVString path("Settings/");
    path.Append(model);
    path.Append(".jtz", kCFStringEncodingUTF8);
    trvutils::AUrl const url = trvutils::JobSettingsCacheURLUtility::GetURLFromPath(path, bundle);
    ASharedObjectPtr<trvutils::IJobSettings> jobSettings(trvutils::IJobSettings::Create(), false);
    // Stays empty if the job settings cannot be made, cannot be loaded or cannot be wrapped, so
    // the single test below covers all three cases with one message.
    ASharedObjectPtr<IPPDJobSettingsInfo> settings;
    if (jobSettings && jobSettings->Load(url)) {
        settings.Reset(IPPDJobSettingsInfo::Create(jobSettings.Get()), false);
    }
    if (!settings) {
        error = "Cannot create IPPDJobSettingsInfo for " + name;
        return false;
    }
    ASharedObjectPtr<IPPDGenerator> generator(IPPDGenerator::Create(info.Get(), settings.Get()), false);
    if (!generator) {
        error = "Cannot create IPPDGenerator for " + name;
        return false;
    }
    if (!generator->Generate()) {
        error = "Cannot create ppd-objects for " + name;
        return false;
    }
    // The languages are set after the objects are generated but before the document is turned into
    // text. Versions up to and including 0x11F get the one language, later ones the whole list.
    if (ACUPSEnvironment::Instance().GetCUPSVersion() > 0x11F) {
        generator->SetLanguages(languages);
    } else {
        generator->SetLanguage(language);
    }
    // The document is fetched from the generator and is not released here. It is turned into a
    // string while the generator is still held, so the caller's text does not depend on either
    // object.
    IPPD* ppd = generator->GetPPD();
    if (ppd == nullptr) {
        error = "Cannot create IPPD for " + name;
        return false;
    }
    text = UTF8Text(ppd->ToString());
    return true;
}

}  // namespace PPDGeneration
