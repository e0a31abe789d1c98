/*
 * Makes several settings containers act as one. Reads ask the reading list in order and take the
 * first answer, so earlier containers hide later ones. Writes and removals share OfferWrite, which
 * walks the writing list and stops at the first container that accepts, or asks them all when the
 * write-to-all flag is set. Both lists and the flag are set at construction, and the order of the
 * lists is the order of precedence.
 */
#include <printerdb/ACompoundSettingsContainer.h>

#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>

using trvutils::ISetting;
using trvutils::ISettingsContainer;
using trvutils::ISettingValue;

namespace {

ACompoundSettingsContainer::ContainerList Retained(std::vector<ISettingsContainer*> const& containers)
{
    ACompoundSettingsContainer::ContainerList list;
    list.reserve(containers.size());
    // Null entries are dropped here, which lets the loops below dereference each container without
    // a test. Order and duplicates are kept.
    for (ISettingsContainer* container : containers) {
        if (container != nullptr) {
            list.emplace_back(container, true);
        }
    }
    return list;
}

}  // namespace

ACompoundSettingsContainer* ACompoundSettingsContainer::Create(std::vector<ISettingsContainer*> const& reading,
                                                               std::vector<ISettingsContainer*> const& writing,
                                                               bool writeToAll) noexcept
{
    return ASharedObject<ACompoundSettingsContainer>::Create(reading, writing, writeToAll);
}

ACompoundSettingsContainer::ACompoundSettingsContainer(std::vector<ISettingsContainer*> const& reading,
                                                       std::vector<ISettingsContainer*> const& writing, bool writeToAll)
    : reading_(Retained(reading)), writing_(Retained(writing)), writeToAll_(writeToAll)
{
}

ACompoundSettingsContainer::~ACompoundSettingsContainer() = default;

ACompoundSettingsContainer::ContainerList const& ACompoundSettingsContainer::GetReadingList() const
{
    return reading_;
}

ACompoundSettingsContainer::ContainerList const& ACompoundSettingsContainer::GetWritingList() const
{
    return writing_;
}

bool ACompoundSettingsContainer::GetWriteToAll() const
{
    return writeToAll_;
}

bool ACompoundSettingsContainer::Contains(CFStringRef key) const
{
    for (auto const& container : GetReadingList()) {
        if (container->Contains(key)) {
            return true;
        }
    }
    return false;
}

// A null answer means "ask the next one". The reference found is handed on exactly as the
// container gave it, with no retain or release here.
CFTypeRef ACompoundSettingsContainer::GetValue(CFStringRef key) const
{
    for (auto const& container : GetReadingList()) {
        if (CFTypeRef value = container->GetValue(key)) {
            return value;
        }
    }
    return nullptr;
}

ISettingValue* ACompoundSettingsContainer::GetSettingValue(ISetting const& setting) const
{
    for (auto const& container : GetReadingList()) {
        if (ISettingValue* value = container->GetSettingValue(setting)) {
            return value;
        }
    }
    return nullptr;
}

// Unlike Contains, this asks the writing list as well, and asks it first. A setting known only to
// a writing container is therefore reported as contained, although GetSettingValue does not look
// there.
bool ACompoundSettingsContainer::ContainsSetting(ISetting const& setting) const
{
    for (ContainerList const* list : {&GetWritingList(), &GetReadingList()}) {
        for (auto const& container : *list) {
            if (container->ContainsSetting(setting)) {
                return true;
            }
        }
    }
    return false;
}

// The result is true when at least one container accepted. If A refuses and B accepts, C is not
// asked unless the write-to-all flag is set; with the flag C is asked too, and its refusal does
// not change the result. An empty writing list gives false.
template <class Write>
bool ACompoundSettingsContainer::OfferWrite(Write write)
{
    bool accepted = false;
    for (auto const& container : GetWritingList()) {
        if (write(*container)) {
            accepted = true;
            if (!GetWriteToAll()) {
                break;
            }
        }
    }
    return accepted;
}

bool ACompoundSettingsContainer::SetValue(CFStringRef key, CFTypeRef value)
{
    return OfferWrite([&](ISettingsContainer& container) { return container.SetValue(key, value); });
}

// Without write-to-all, only the first container that accepts the removal drops the key; later
// ones are not asked.
bool ACompoundSettingsContainer::RemoveValue(CFStringRef key)
{
    return OfferWrite([&](ISettingsContainer& container) { return container.RemoveValue(key); });
}

bool ACompoundSettingsContainer::SetSettingValue(ISetting const& setting, ISettingValue const* value)
{
    return OfferWrite([&](ISettingsContainer& container) { return container.SetSettingValue(setting, value); });
}
