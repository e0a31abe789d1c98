// The PPD generator: four steps in a fixed order into a new document.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDLocalizer.h>
#include <ppdgen/IPPDObjectGenerator.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDStatement.h>

#include <frontend/ACUPSEnvironment.h>
#include <trvutils/ASharedObject.h>

#include <algorithm>
#include <vector>

namespace PPDGeneration {

namespace {

using ListGetter = bool (IPPDPrinterInfo::*)(EntryList&);

// Owns one document at a time and drives the object generators that fill it. Each generator is
// handed a pointer to this object and reaches the document, the printer data and the job settings
// through it, so a later step sees what an earlier one wrote. One reference is held on each of the
// four members and dropped in the destructor; the getters hand out the same pointers without
// adding one.
class APPDGenerator : public IPPDGenerator {
public:
    APPDGenerator(IPPDPrinterInfo* printerInfo, IPPDJobSettingsInfo* jobSettingsInfo)
        : printerInfo_(printerInfo), jobSettingsInfo_(jobSettingsInfo)
    {
        // Either input may be null: the object can still be built, but Generate then fails before
        // its first step.
        if (printerInfo_ != nullptr) {
            printerInfo_->Retain();
        }
        if (jobSettingsInfo_ != nullptr) {
            jobSettingsInfo_->Retain();
        }
    }

    ~APPDGenerator() override
    {
        if (ppd_ != nullptr) {
            ppd_->Release();
        }
        if (localizer_ != nullptr) {
            localizer_->Release();
        }
        if (printerInfo_ != nullptr) {
            printerInfo_->Release();
        }
        if (jobSettingsInfo_ != nullptr) {
            jobSettingsInfo_->Release();
        }
    }
    // A copy would share the four pointers and release each of them a second time.
    APPDGenerator(APPDGenerator const&) = delete;
    APPDGenerator& operator=(APPDGenerator const&) = delete;

    bool Generate() override
    {
        // Every run starts from an empty document. The reference to the earlier one is dropped
        // here, so a caller who kept the pointer from GetPPD needs a reference of its own.
        if (ppd_ != nullptr) {
            ppd_->Release();
            ppd_ = nullptr;
        }
        ppd_ = IPPD::Create();
        if (ppd_ == nullptr) {
            return false;
        }
        // Created on the first run and reused by later ones, whereas the document is new each
        // time.
        if (localizer_ == nullptr) {
            localizer_ = IPPDLocalizer::Create();
        }
        ppd_->SetLocalizer(localizer_);
        // Tested only after the document exists, so a generator without its inputs returns false
        // but GetPPD still gives an empty document with its localizer set.
        if (printerInfo_ == nullptr || jobSettingsInfo_ == nullptr) {
            return false;
        }
        // The results are kept in variables and joined at the end, because a chained && would skip
        // the remaining steps after the first failure. This way a failed list still leaves the
        // others written.
        bool const attributes = RunList(&IPPDPrinterInfo::GetAttributesList, "APPDGenericAttributesGenerator");
        bool const pageSizes = RunPageSizes();
        bool const options = RunList(&IPPDPrinterInfo::GetOptionsList, "APPDGenericOptionGenerator");
        // Constraints have to come last: their generator looks up the options, choices and
        // attributes it names in the document and skips the constraint when one is absent.
        bool const constraints = RunList(&IPPDPrinterInfo::GetConstraintsList, "APPDGenericConstraintsGenerator");
        return attributes && pageSizes && options && constraints;
    }

    // The document keeps a language name while callers work with locale identifiers; this method
    // and SetLanguage convert between the two. Without a document an empty text is converted.
    AQVString GetLanguage() override
    {
        AQVString const value =
            ppd_ != nullptr ? ppd_->GetAttributeValue(AQVString("LanguageVersion"), nullptr) : AQVString();
        return LanguageToLocaleIdentifier(value);
    }

    void SetLanguage(AQVString const& locale) override
    {
        if (locale.IsEmpty() || ppd_ == nullptr) {
            return;
        }
        // The old statement is removed first, so that setting the language twice does not leave
        // two for GetLanguage to choose from.
        ppd_->RemoveAttributes(AQVString("LanguageVersion"), nullptr);
        ppd_->AddAttribute(AQVString("LanguageVersion"), LocaleIdentifierToLanguage(locale), AQVString(), AQVString(),
                           kStringValue, AQVString());
    }

    std::vector<AQVString> GetLanguages() override
    {
        std::vector<AQVString> languages;
        if (ppd_ != nullptr) {
            ppd_->GetAttributeValue(AQVString("cupsLanguages"), nullptr).ParseDelimitedString(' ', languages);
        }
        // SetLanguages leaves the main language out of the stored list, so it is put back here, in
        // front. The result therefore has at least one element, even without a document.
        languages.insert(languages.begin(), GetLanguage());
        return languages;
    }

    void SetLanguages(std::vector<AQVString> const& locales) override
    {
        // In these three cases an existing cupsLanguages statement stays as it was.
        if (ACUPSEnvironment::Instance().GetCUPSVersion() < 0x120 || locales.empty() || ppd_ == nullptr) {
            return;
        }
        ppd_->RemoveAttributes(AQVString("cupsLanguages"), nullptr);
        // The main language is read from the document, so SetLanguage has to be called before this
        // method; otherwise the language left out of the list is the earlier one.
        AQVString const main = GetLanguage();
        AQVString value;
        // Each language once: the document is written with the translations
        // of every language listed, and a list read from a queue's PPD may
        // name one many times.
        std::vector<AQVString> taken;
        for (AQVString const& locale : locales) {
            // With main language "en", the locales en, de, fr, de give "de fr"; a list of just
            // "en" gives an empty value, which is still written.
            if (locale == main || std::find(taken.begin(), taken.end(), locale) != taken.end()) {
                continue;
            }
            taken.push_back(locale);
            if (!value.IsEmpty()) {
                value.Append(" ", kCFStringEncodingUTF8);
            }
            value.Append(locale);
        }
        ppd_->AddAttribute(AQVString("cupsLanguages"), value, AQVString(), AQVString(), kQuotedValue, AQVString());
    }

    IPPD* GetPPD() override { return ppd_; }
    IPPDPrinterInfo* GetPrinterInfo() override { return printerInfo_; }
    IPPDJobSettingsInfo* GetJobSettingsInfo() override { return jobSettingsInfo_; }

private:
    // Runs one generator for each entry of the list the getter fills, and stops at the first that
    // fails, so entries after it are not written. An empty list succeeds.
    bool RunList(ListGetter getter, char const* defaultClass)
    {
        EntryList entries;
        if (!(printerInfo_->*getter)(entries)) {
            return false;
        }
        for (trvutils::ADictionary const& entry : entries) {
            if (!RunEntry(entry, defaultClass)) {
                return false;
            }
        }
        return true;
    }

    // Uses the class the entry names under "generator", or the default one if the key is missing
    // or its text empty. An exception, such as the one EntryString throws for a value of the wrong
    // type, becomes a plain false here.
    bool RunEntry(trvutils::ADictionary const& entry, char const* defaultClass)
    {
        IPPDObjectGenerator* generator = nullptr;
        try {
            AQVString className;
            if (entry.ContainsKey(AQVString("generator"))) {
                entry.GetData(AQVString("generator"), &className);
            }
            if (className.IsEmpty()) {
                className = AQVString(defaultClass);
            }
            generator = CreateGenerator(className, this, &entry);
            // An entry that does not apply to this model is skipped and counts as success.
            bool const outcome = generator->IsApplicable() ? generator->Generate() : true;
            generator->Release();
            return outcome;
        } catch (...) {
            // Still null when creating the generator itself threw.
            if (generator != nullptr) {
                generator->Release();
            }
            return false;
        }
    }

    // Page sizes have no list entry, so the generator gets null for it. Unlike RunEntry, an
    // exception is passed on after the release and leaves Generate, so the options and constraints
    // are then not run.
    bool RunPageSizes()
    {
        IPPDObjectGenerator* generator = CreateGenerator(AQVString("APPDPageSizesGenerator"), this, nullptr);
        try {
            bool const outcome = generator->IsApplicable() ? generator->Generate() : true;
            generator->Release();
            return outcome;
        } catch (...) {
            generator->Release();
            throw;
        }
    }

    IPPD* ppd_ = nullptr;
    IPPDLocalizer* localizer_ = nullptr;
    IPPDPrinterInfo* printerInfo_;
    IPPDJobSettingsInfo* jobSettingsInfo_;
};

}  // namespace

IPPDGenerator* IPPDGenerator::Create(IPPDPrinterInfo* printerInfo, IPPDJobSettingsInfo* jobSettingsInfo) noexcept
{
    return ASharedObject<APPDGenerator>::Create(printerInfo, jobSettingsInfo);
}

}  // namespace PPDGeneration
