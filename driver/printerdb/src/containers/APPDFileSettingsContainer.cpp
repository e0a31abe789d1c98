/*
 * Answers job setting queries from the default choices of a PPD, without storing anything. The
 * constructor fills the handler tables of the base class, so a query runs from a handler to one of
 * the readers here and on to DefaultChoice, which asks the PPD. The text found is matched against
 * the values the setting already has or, for paper, turned into a value by the factory. Writes are
 * refused, and the raw item lookup yields nothing.
 */
#include <printerdb/APPDFileSettingsContainer.h>

#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingValueComparator.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ASharedObject.h>

#include <memory>

using namespace trvutils::codenames;
using trvutils::AQVString;
using trvutils::ISetting;
using trvutils::ISettingValue;

namespace {

char const* const kInstallableOptions[] = {
    kQVLowerTrayInstalled,
    kQVAutoDuplexerInstalled,
    kQVPenConfigOptions,
    kQVPenConfig,
};

char const* const kPaperSettings[] = {kQVPaperInfo, kQVPhysicalPaperSize, kQVSelectedPhysicalPaperSize};

// The default choice of the PPD's option `key`; null when it has no such
// option.
char const* DefaultChoice(PPDView const* ppd, CFStringRef key)
{
    if (ppd == nullptr || key == nullptr) {
        return nullptr;
    }
    AQVString const name(key);
    char const* keyword = name.GetCString(AQVString::GetDefaultEncoding());
    return keyword != nullptr ? ppd->DefaultChoice(keyword) : nullptr;
}

}  // namespace

APPDFileSettingsContainer* APPDFileSettingsContainer::Create(PPDView const* ppd) noexcept
{
    // Objects made here hold a non-null view. They read through that pointer on each lookup and
    // nothing here frees it, so the view must stay valid while the container is queried.
    if (ppd == nullptr) {
        return nullptr;
    }
    return ASharedObject<APPDFileSettingsContainer>::Create(ppd);
}

APPDFileSettingsContainer::APPDFileSettingsContainer(PPDView const* ppd) : ppd_(ppd)
{
    RegisterHandlers();
}

APPDFileSettingsContainer::~APPDFileSettingsContainer()
{
    UnregisterHandlers();
}

bool APPDFileSettingsContainer::Contains(CFStringRef key) const
{
    // The base class tests GetValue, which is null for every key here, so presence is decided by
    // the PPD itself. An option whose default is empty text counts as present, although the
    // readers below return null for it.
    return DefaultChoice(ppd_, key) != nullptr;
}

CFTypeRef APPDFileSettingsContainer::GetValue(CFStringRef) const
{
    return nullptr;
}

bool APPDFileSettingsContainer::SetValue(CFStringRef, CFTypeRef)
{
    return false;
}

bool APPDFileSettingsContainer::RemoveValue(CFStringRef)
{
    return false;
}

ISettingValue* APPDFileSettingsContainer::ReadValueForKey(ISetting const&, AQVString const&) const
{
    return nullptr;
}

void APPDFileSettingsContainer::RegisterHandlers()
{
    ASettingsContainerBase::RegisterHandlers();
    // The cast turns a pointer to a member of this class into the base's KeyReader type, which is
    // valid because the reader is called on this same object.
    auto reader = static_cast<KeyReader>(&APPDFileSettingsContainer::ReadPPDOption);
    for (char const* name : kInstallableOptions) {
        AQVString const keyword(name);
        AddHandlers(keyword, BindReader(reader, keyword), BindIgnoreWrite(keyword), BindPresence(keyword));
    }
    // The queue's default paper (lpadmin -o PageSize=...) for a job that names none.
    AQVString const pageSize("PageSize");
    auto paper = static_cast<KeyReader>(&APPDFileSettingsContainer::ReadPPDPaper);
    for (char const* name : kPaperSettings) {
        // All three names share the PageSize key, so they are present or absent together, whatever
        // the setting itself is called.
        AddHandlers(AQVString(name), BindReader(paper, pageSize), BindIgnoreWrite(pageSize), BindPresence(pageSize));
    }
}

void APPDFileSettingsContainer::UnregisterHandlers()
{
    for (char const* name : kInstallableOptions) {
        RemoveHandlers(AQVString(name));
    }
    for (char const* name : kPaperSettings) {
        RemoveHandlers(AQVString(name));
    }
    ASettingsContainerBase::UnregisterHandlers();
}

ISettingValue* APPDFileSettingsContainer::ReadPPDOption(ISetting const& setting, AQVString const& key) const
{
    char const* const choice = DefaultChoice(ppd_, key.GetCFString());
    if (choice == nullptr || choice[0] == '\0') {
        return nullptr;
    }
    AQVString const text(choice, AQVString::GetDefaultEncoding());
    ISetting& target = const_cast<ISetting&>(setting);
    ISettingValue* found = nullptr;
    // A Boolean setting is matched by truth value: True looks for the true value, and another
    // choice, such as False, looks for the false one. Other settings need a value whose code name
    // is the choice text.
    if (setting.GetValueClassName() == trvutils::SettingValueFactory::GetBooleanClassName()) {
        std::unique_ptr<trvutils::ISettingValueComparator> comparator(
            trvutils::SettingValueComparatorFactory::CreateBoolCmp(text == AQVString("True")));
        found = comparator != nullptr ? target.FindValue(comparator.get()) : nullptr;
    } else {
        CFStringRef codeName = text.GetCFString();
        found = target.FindValueByCodeName(codeName);
    }
    // The value found belongs to the setting, so the caller gets a reference of its own.
    if (found != nullptr) {
        found->Retain();
    }
    return found;
}

ISettingValue* APPDFileSettingsContainer::ReadPPDPaper(ISetting const& setting, AQVString const& key) const
{
    char const* const choice = DefaultChoice(ppd_, key.GetCFString());
    if (choice == nullptr || choice[0] == '\0') {
        return nullptr;
    }
    AQVString const text(choice, AQVString::GetDefaultEncoding());
    return trvutils::SettingValueFactory::CreateFromStringRepresentation(text, &setting, false);
}
