// The common base of the driver's settings containers: per-setting queries
// become key-value queries through three handler tables keyed by a
// setting's code name, with "*" as the entry for every other setting.
#ifndef PRINTERDB_ASETTINGSCONTAINERBASE_H
#define PRINTERDB_ASETTINGSCONTAINERBASE_H

#include <jobsettings/ISettingsContainer.h>
#include <trvutils/AQVString.h>

#include <functional>
#include <map>

class ASettingsContainerBase : public trvutils::ISettingsContainer {
public:
    using Getter = std::function<trvutils::ISettingValue*(trvutils::ISetting const&)>;
    using Setter = std::function<bool(trvutils::ISetting const&, trvutils::ISettingValue const*)>;
    using PresenceTest = std::function<bool(trvutils::ISetting const&)>;

    bool Contains(CFStringRef key) const override;
    bool ContainsSetting(trvutils::ISetting const& setting) const override;
    trvutils::ISettingValue* GetSettingValue(trvutils::ISetting const& setting) const override;
    bool SetSettingValue(trvutils::ISetting const& setting, trvutils::ISettingValue const* value) override;

    ~ASettingsContainerBase() override;

    virtual trvutils::ISettingValue* ReadValueForKey(trvutils::ISetting const& setting,
                                                     trvutils::AQVString const& key) const;
    virtual bool WriteValueForKey(trvutils::ISetting const& setting, trvutils::AQVString const& key,
                                  trvutils::ISettingValue const* value);
    virtual bool HasValueForKey(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    // Duplex modes: 1 one-sided, 2 two-sided, 3 two-sided tumble, 4 one-sided tumble.
    virtual bool GetDuplexMode(int& mode) const;
    virtual bool IsSystemDuplexing() const;
    virtual void RegisterHandlers();
    virtual void UnregisterHandlers();

    // Each insert keeps an existing entry; true only when every insert was made.
    bool AddHandlers(trvutils::AQVString const& name, Getter getter, Setter setter, PresenceTest test);
    bool AddGetter(trvutils::AQVString const& name, Getter getter);
    bool AddSetter(trvutils::AQVString const& name, Setter setter);
    bool AddPresenceTest(trvutils::AQVString const& name, PresenceTest test);
    bool RemoveHandlers(trvutils::AQVString const& name);
    bool RemoveGetter(trvutils::AQVString const& name);
    bool RemoveSetter(trvutils::AQVString const& name);
    bool RemovePresenceTest(trvutils::AQVString const& name);
    // The generic handlers bound to another container key.
    bool AddKeyHandlers(trvutils::AQVString const& name, trvutils::AQVString const& key);

    // Converters a derived container binds as getters; each answers a new
    // reference or null.
    bool IgnoreWrite(trvutils::ISetting const& setting, trvutils::AQVString const& key,
                     trvutils::ISettingValue const* value);
    trvutils::ISettingValue* ReadDuplexTumbleValue(trvutils::ISetting const& setting,
                                                   trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadDuplexValue(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadColorMatchingValue(trvutils::ISetting const& setting,
                                                    trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadMediaTypeValue(trvutils::ISetting const& setting,
                                                trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadMirrorValue(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadColorProfileValue(trvutils::ISetting const& setting,
                                                   trvutils::AQVString const& key) const;

    // Binders for derived containers' registrations.
    using KeyReader = trvutils::ISettingValue* (ASettingsContainerBase::*)(trvutils::ISetting const&,
                                                                           trvutils::AQVString const&) const;
    Getter BindReader(KeyReader reader, trvutils::AQVString const& key) const;
    Setter BindIgnoreWrite(trvutils::AQVString const& key);
    PresenceTest BindPresence(trvutils::AQVString const& key) const;

protected:
    ASettingsContainerBase() = default;

    // The item under the key when it is a string; false otherwise.
    bool GetString(CFStringRef key, trvutils::AQVString& text) const;

private:
    std::map<trvutils::AQVString, Getter> getters_;
    std::map<trvutils::AQVString, Setter> setters_;
    std::map<trvutils::AQVString, PresenceTest> presenceTests_;
};

#endif
