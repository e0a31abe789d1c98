// The updater registry, the keyword walk and the shared readers and writers.
#include "APPDUpdater.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDStatement.h>
#include <ppdgen/PPDUpdaterRuns.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

#include <queueppd/PPDView.h>

#include <string>

namespace PPDGeneration {

namespace {

ACreatorRegistry<UpdaterCreator>& GetUpdaterRegistry()
{
    // Built on first use, so updater classes can register from static initialisers in whatever
    // order the source files are initialised.
    static ACreatorRegistry<UpdaterCreator> registry;
    return registry;
}

// A PPD's text as the value, or false when it is missing, empty or no
// UTF-8 text.
bool TakeText(char const* text, AQVString& value)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    try {
        value = AQVString(text);
    } catch (...) {
        value.Clear();
        return false;
    }
    // Text that converts without an error but yields an empty string still counts as no value.
    return !value.IsEmpty();
}

}  // namespace

bool RegisterUpdater(std::string const& className, UpdaterCreator creator)
{
    return GetUpdaterRegistry().Register(className, creator);
}

bool IsUpdaterRegistered(std::string const& className)
{
    return GetUpdaterRegistry().IsRegistered(className);
}

void GetRegisteredUpdaters(std::vector<std::string>& names)
{
    names = GetUpdaterRegistry().GetNames();
}

IPPDUpdater* IPPDUpdater::Create(AQVString const& className, IPPDPrinterInfo* printerInfo)
{
    std::string const key = UTF8Text(className);
    IPPDUpdater* updater = nullptr;
    try {
        // An exception from the creator is treated like an unknown class name: both leave a null
        // pointer and end in the not-found exception below, which carries the key.
        updater = GetUpdaterRegistry().Create(key);
    } catch (...) {
        updater = nullptr;
    }
    if (updater == nullptr) {
        throw trvutils::AQVNotFoundException(("IPPDUpdater::Create - not registered: " + key).c_str());
    }
    try {
        // Without printer info the updater is initialised with an empty keyword list, and its
        // update calls then transfer nothing and return true.
        std::vector<AQVString> keywords;
        if (printerInfo != nullptr) {
            printerInfo->GetUpdaterKeywords(className, keywords);
        }
        updater->Initialize(printerInfo, keywords);
    } catch (...) {
        // The new updater has not reached the caller yet, so its reference must be released here
        // before the error goes on, or the object would leak.
        updater->Release();
        throw;
    }
    return updater;
}

APPDUpdater::~APPDUpdater()
{
    if (printerInfo_ != nullptr) {
        printerInfo_->Release();
    }
}

void APPDUpdater::Initialize(IPPDPrinterInfo* printerInfo, std::vector<AQVString> const& keywords)
{
    // Retaining before releasing keeps the object alive when Initialize is called again with the
    // same printer info. The destructor gives back the last reference.
    if (printerInfo != nullptr) {
        printerInfo->Retain();
    }
    if (printerInfo_ != nullptr) {
        printerInfo_->Release();
    }
    printerInfo_ = printerInfo;
    keywords_ = keywords;
}

bool APPDUpdater::Transfer(ReaderTable const& readers, WriterTable const& writers) const
{
    // The walk uses a copy, so a reader or writer that calls Initialize on this updater cannot
    // invalidate the loop.
    std::vector<AQVString> const keywords = keywords_;
    for (AQVString const& keyword : keywords) {
        auto reader = readers.find(keyword);
        // A missing reader stops the walk at once, but earlier writes remain. With keywords A, B
        // and C and no reader for B, A is already written, C is never reached and the result is
        // false. If B has a reader that yields nothing, A and C are both written and the result is
        // true.
        if (reader == readers.end()) {
            return false;
        }
        AQVString value;
        if (!reader->second(value)) {
            continue;
        }
        auto writer = writers.find(keyword);
        if (writer == writers.end()) {
            return false;
        }
        writer->second(value);
    }
    return true;
}

bool APPDUpdater::UpdateFromDevice(IPPD* document, AQVString const& deviceURI)
{
    // Checked before the tables are collected, so no reader is set up for a document that does not
    // exist.
    if (document == nullptr) {
        return false;
    }
    ReaderTable readers;
    WriterTable writers;
    CollectDeviceReaders(deviceURI, readers);
    CollectPPDWriters(document, writers);
    return Transfer(readers, writers);
}

bool APPDUpdater::UpdateFromInstalledPPD(IPPD* document, PPDView const* installed)
{
    if (document == nullptr) {
        return false;
    }
    ReaderTable readers;
    WriterTable writers;
    CollectInstalledPPDReaders(installed, readers);
    CollectPPDWriters(document, writers);
    return Transfer(readers, writers);
}

bool APPDUpdater::UpdateDefaults(AQVString const& deviceURI, DriverDefaults* defaults)
{
    ReaderTable readers;
    WriterTable writers;
    CollectDeviceReaders(deviceURI, readers);
    CollectDefaultsWriters(defaults, writers);
    return Transfer(readers, writers);
}

namespace {

// The keyword's text, or null (the value emptied) when there is no
// installed PPD or no keyword.
char const* InstalledKeyword(AQVString const& keyword, PPDView const* installed, AQVString& value)
{
    if (installed == nullptr) {
        return nullptr;
    }
    value.Clear();
    return keyword.IsEmpty() ? nullptr : keyword.GetUTF8String();
}

}  // namespace

bool APPDUpdater::ReadInstalledAttribute(AQVString const& keyword, PPDView const* installed, AQVString& value) const
{
    char const* name = InstalledKeyword(keyword, installed, value);
    // The helper returns null when there is no installed PPD, so testing the name also protects
    // the call through `installed`.
    char const* const text = name != nullptr ? installed->AttributeValue(name, nullptr) : nullptr;
    return text != nullptr && TakeText(text, value);
}

bool APPDUpdater::ReadInstalledOptionDefault(AQVString const& keyword, PPDView const* installed, AQVString& value) const
{
    char const* name = InstalledKeyword(keyword, installed, value);
    char const* const choice = name != nullptr ? installed->DefaultChoice(name) : nullptr;
    return choice != nullptr && TakeText(choice, value);
}

void APPDUpdater::WritePPDAttribute(IPPD* document, AQVString const& keyword, AQVString const& value) const
{
    if (document == nullptr) {
        return;
    }
    // The replacement is created before anything is removed, so if creation gives null the
    // document keeps its existing attributes.
    IPPDAttribute* attribute =
        IPPDAttribute::Create(keyword, AQVString(), AQVString(), value, kInvocationValue, AQVString());
    if (attribute == nullptr) {
        return;
    }
    // Removal has to come first: it works by keyword and would otherwise take out the new
    // attribute as well.
    document->RemoveAttributes(keyword, nullptr);
    document->AddAttribute(attribute, false);
    attribute->Release();
}

void APPDUpdater::WritePPDOptionDefault(IPPD* document, AQVString const& keyword, AQVString const& value) const
{
    if (document == nullptr) {
        return;
    }
    IPPDOption* option = document->FindOption(keyword);
    // An unknown option or a choice it does not offer leaves the document as it was. Nothing is
    // reported, so Transfer still counts the keyword as handled.
    if (option != nullptr && option->FindChoice(value) != nullptr) {
        option->SetDefaultChoice(value);
    }
}

void APPDUpdater::WriteDefault(DriverDefaults* defaults, AQVString const& keyword, AQVString const& value) const
{
    // For the keyword "PageSize" the entry is "DefaultPageSize".
    if (defaults != nullptr) {
        (*defaults)[AQVString("Default") + keyword] = value;
    }
}

bool RunUpdatersIntoDocumentFrom(IPPDPrinterInfo* printerInfo, IPPD* document, PPDView const* installed,
                                 AQVString const& deviceURI)
{
    if (printerInfo == nullptr) {
        return false;
    }
    std::vector<AQVString> classNames;
    printerInfo->GetUpdaters(classNames);
    bool ok = true;
    for (AQVString const& className : classNames) {
        ASharedObjectPtr<IPPDUpdater> updater(IPPDUpdater::Create(className, printerInfo), false);
        // An installed PPD takes precedence as the source; the device URI is used only when there
        // is none.
        bool const updated = installed != nullptr ? updater->UpdateFromInstalledPPD(document, installed)
                                                  : updater->UpdateFromDevice(document, deviceURI);
        // The update has already run by the time the results are combined, so one failing updater
        // lowers the final result without keeping the later ones from running.
        ok = ok && updated;
    }
    return ok;
}

void RunUpdatersIntoDefaults(IPPDPrinterInfo* printerInfo, AQVString const& deviceURI, DriverDefaults& defaults)
{
    if (printerInfo == nullptr) {
        return;
    }
    std::vector<AQVString> classNames;
    printerInfo->GetUpdaters(classNames);
    for (AQVString const& className : classNames) {
        // Creation stands outside the try block, so an unregistered class name reaches the caller,
        // while errors from the update itself are swallowed and the next updater runs.
        ASharedObjectPtr<IPPDUpdater> updater(IPPDUpdater::Create(className, printerInfo), false);
        try {
            updater->UpdateDefaults(deviceURI, &defaults);
        } catch (...) {
            // The job goes on with the defaults it has.
        }
    }
}

}  // namespace PPDGeneration
