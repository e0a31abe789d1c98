// Copying job settings, and comparing two of them.
#include "job/AJobSettings.h"

#include "settings/ASetting.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <trvutils/AQVException.h>

#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Raises AQVBadParameterException for null as well as for a setting of another implementation,
// since the cast gives null for both.
ASetting* AsSetting(ISetting* setting)
{
    auto* concrete = dynamic_cast<ASetting*>(setting);
    if (concrete == nullptr) {
        throw AQVBadParameterException();
    }
    return concrete;
}

}  // namespace

// The holder owns the new object while CopyFrom runs, so an exception releases it. On success the
// extra Retain outlives the holder and becomes the caller's reference.
IJobSettings* AJobSettings::Copy(AJobSettings& source)
{
    ASharedObjectPtr<IJobSettings> made(IJobSettings::Create(), false);
    if (!made) {
        throw std::bad_alloc();
    }
    static_cast<AJobSettings*>(made.Get())->CopyFrom(source);
    made->Retain();
    return made.Get();
}

void AJobSettings::CopyFrom(AJobSettings& source)
{
    std::vector<ISetting*> const sources = source.SettingsInNameOrder();
    IJobSettings* self = this;

    // New settings of the same names, so that the copies below can look
    // each other up here.
    for (ISetting* from : sources) {
        ISetting* made = ISetting::Create();
        if (made == nullptr) {
            throw std::bad_alloc();
        }
        try {
            ASharedObjectPtr<ISettingConstructor> constructor(made->GetConstructor(), false);
            constructor->SetCodeName(from->GetCodeName());
            constructor->SetUserName(from->GetUserName());
        } catch (...) {
            // Until AddSetting takes it, the new setting belongs to this loop and has to be
            // released by hand.
            made->Release();
            throw;
        }
        AddSetting(made);
    }

    // Each takes over its source's state as a setting of these job settings.
    for (ISetting* from : sources) {
        AsSetting(SettingFromCodeName(from->GetCodeName()))->Assign(*AsSetting(from), self);
    }

    // Enabled-state links and dependency edges between the new settings.
    for (ISetting* from : sources) {
        ISetting* to = SettingFromCodeName(from->GetCodeName());
        ISetting* link = from->GetEnabledStateSetting(false);
        ASharedObjectPtr<ISettingConstructor> constructor(to->GetConstructor(), false);
        // The link is looked up by name here, so the copy points to its own enabled-state setting
        // and not to the source's.
        constructor->SetEnabledStateSetting(link != nullptr ? SettingFromCodeName(link->GetCodeName()) : nullptr);
        std::vector<ISetting*> dependencies;
        source.GetDependencies(from, dependencies);
        for (ISetting* dependency : dependencies) {
            AddDependency(dependency->GetCodeName(), to->GetCodeName());
        }
    }

    for (auto const& heuristic : source.setValueHeuristics_) {
        ASharedObjectPtr<IJSSVHeuristic> copy(AJSBaseHeuristic<IJSSVHeuristic>::Copy(heuristic.Get()), false);
        copy->SetJobSettings(self);
        setValueHeuristics_.push_back(std::move(copy));
    }

    // Comes last, so that settings, edges and heuristics are added while the copy is still
    // mutable.
    if (source.immutable_) {
        SetImmutable();
    }
}

// One direction is enough: names are unique map keys, so with equal sizes no name in the other can
// be left over. Dependencies, heuristics and the immutable flag do not count.
bool AJobSettings::operator==(AJobSettings const& other) const
{
    if (names_.size() != other.names_.size()) {
        return false;
    }
    // The cast is needed because SettingFromCodeName is not a const method.
    auto& others = const_cast<AJobSettings&>(other);
    for (auto const& [name, vertex] : names_) {
        ISetting const* mine = SettingOf(vertex);
        if (mine->IsNotEqual(others.SettingFromCodeName(name))) {
            return false;
        }
    }
    return true;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
