// The common base of every heuristic class, the five kind bases, and the
// registries through which heuristics are created and copied by class name.
#ifndef JOBSETTINGS_AJSBASEHEURISTIC_H
#define JOBSETTINGS_AJSBASEHEURISTIC_H

#include <jobsettings/IJSHeuristic.h>
#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>

#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

template <class I>
class AJSBaseHeuristic;

// One registry per kind, from class name to creator. The first registration
// of a name wins.
template <class I>
class TRV_EXPORT HeuristicRegistry {
public:
    // A creator returns a new heuristic with count 1, or null.
    using Creator = AJSBaseHeuristic<I>* (*)();

    static bool Register(std::string const& name, Creator creator);
    // Null when the name is not registered.
    static Creator Find(std::string const& name);

private:
    static ACreatorRegistry<Creator>& Map();
};

extern template class HeuristicRegistry<IJSGVHeuristic>;
extern template class HeuristicRegistry<IJSGVVHeuristic>;
extern template class HeuristicRegistry<IJSGAVVHeuristic>;
extern template class HeuristicRegistry<IJSRFCHeuristic>;
extern template class HeuristicRegistry<IJSSVHeuristic>;

template <class I>
class TRV_EXPORT AJSBaseHeuristic : public I {
public:
    void SetName(AQVString const& name) override { name_ = name; }
    AQVString GetName() const override { return name_; }
    void SetSettingName(AQVString const& name) override { settingName_ = name; }
    AQVString GetSettingName() const override { return settingName_; }
    void SetJobSettings(IJobSettings* jobSettings) override { jobSettings_ = jobSettings; }
    IJobSettings* GetJobSettings() const override { return jobSettings_; }

    ADictionary ToDictionary() const override
    {
        ADictionary data;
        data.SetData(AQVString("HeuristicName"), name_);
        return data;
    }

    void FromDictionary(ADictionary const& data) override { data.GetData(AQVString("HeuristicName"), &name_); }

    virtual void Init(AQVString const& name, AQVString const& settingName, IJobSettings* jobSettings)
    {
        name_ = name;
        settingName_ = settingName;
        jobSettings_ = jobSettings;
    }

    virtual void CopyFrom(I const* other)
    {
        name_ = other->GetName();
        settingName_ = other->GetSettingName();
        jobSettings_ = other->GetJobSettings();
    }

    // A new heuristic of the registered class `name` (the caller owns it);
    // null for null job settings; AQVNotFoundException when the name is not
    // registered or its creator makes nothing.
    static I* Create(AQVString const& name, AQVString const& settingName, IJobSettings* jobSettings)
    {
        if (jobSettings == nullptr) {
            return nullptr;
        }
        return Filled(Make(name), [&](AJSBaseHeuristic& made) { made.Init(name, settingName, jobSettings); });
    }

    // The same for the class named under "HeuristicName", which then reads
    // the whole dictionary.
    static I* Create(ADictionary const& data, AQVString const& settingName, IJobSettings* jobSettings)
    {
        AQVString name;
        data.GetData(AQVString("HeuristicName"), &name);
        I* made = Create(name, settingName, jobSettings);
        if (made == nullptr) {
            throw AQVNotFoundException();
        }
        return Filled(made, [&](I& filled) { filled.FromDictionary(data); });
    }

    // A new heuristic of `other`'s class holding `other`'s state.
    static I* Copy(I const* other)
    {
        if (other == nullptr) {
            return nullptr;
        }
        return Filled(Make(other->GetName()), [&](AJSBaseHeuristic& made) { made.CopyFrom(other); });
    }

private:
    // Hands back `made` once `fill` has run on it; when `fill` throws,
    // `made` is released first.
    template <class T, class Fill>
    static T* Filled(T* made, Fill fill)
    {
        try {
            fill(*made);
        } catch (...) {
            made->Release();
            throw;
        }
        return made;
    }

    static AJSBaseHeuristic* Make(AQVString const& name)
    {
        char const* text = name.GetCString(AQVString::GetDefaultEncoding());
        auto creator = HeuristicRegistry<I>::Find(text != nullptr ? std::string(text) : std::string());
        AJSBaseHeuristic* made = creator != nullptr ? creator() : nullptr;
        if (made == nullptr) {
            throw AQVNotFoundException();
        }
        return made;
    }

    AQVString name_;
    AQVString settingName_;
    IJobSettings* jobSettings_ = nullptr;
};

class TRV_EXPORT AJSGetValueHeuristic : public AJSBaseHeuristic<IJSGVHeuristic> {};
class TRV_EXPORT AJSGetValidValuesHeuristic : public AJSBaseHeuristic<IJSGVVHeuristic> {};
class TRV_EXPORT AJSGetAllValidValuesHeuristic : public AJSBaseHeuristic<IJSGAVVHeuristic> {};
class TRV_EXPORT AJSReadFromContainerHeuristic : public AJSBaseHeuristic<IJSRFCHeuristic> {};

class TRV_EXPORT AJSSetValueHeuristic : public AJSBaseHeuristic<IJSSVHeuristic> {
public:
    void SetSourceSettingName(AQVString const& name) override { sourceSettingName_ = name; }
    AQVString GetSourceSettingName() const override { return sourceSettingName_; }
    void SetTargetSettingName(AQVString const& name) override { SetSettingName(name); }
    AQVString GetTargetSettingName() const override { return GetSettingName(); }

    ADictionary ToDictionary() const override;
    void FromDictionary(ADictionary const& data) override;
    void CopyFrom(IJSSVHeuristic const* other) override;

private:
    AQVString sourceSettingName_;
};

// Creator of a concrete heuristic class T (derived from a kind base).
template <class T, class I>
AJSBaseHeuristic<I>* CreateHeuristic() noexcept
{
    return ASharedObject<T>::Create();
}

// Registers T under `name` in its kind's registry during static
// initialisation: `static HeuristicRegistrar<MyHeuristic, IJSGVHeuristic> r("MyHeuristic");`
template <class T, class I>
struct HeuristicRegistrar {
    explicit HeuristicRegistrar(char const* name) { HeuristicRegistry<I>::Register(name, &CreateHeuristic<T, I>); }
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
