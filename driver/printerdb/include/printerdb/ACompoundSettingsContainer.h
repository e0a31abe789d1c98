// A settings container that answers from an ordered list of containers (the
// first answer wins) and writes to a separate list of containers.
#ifndef PRINTERDB_ACOMPOUNDSETTINGSCONTAINER_H
#define PRINTERDB_ACOMPOUNDSETTINGSCONTAINER_H

#include <jobsettings/ISettingsContainer.h>
#include <trvutils/ASharedObject.h>

#include <vector>

class ACompoundSettingsContainer : public trvutils::ISettingsContainer {
public:
    using ContainerList = std::vector<ASharedObjectPtr<trvutils::ISettingsContainer>>;

    // A new compound (count 1) holding its own references to the listed
    // containers, or null on failure.
    static ACompoundSettingsContainer* Create(std::vector<trvutils::ISettingsContainer*> const& reading,
                                              std::vector<trvutils::ISettingsContainer*> const& writing,
                                              bool writeToAll) noexcept;

    bool Contains(CFStringRef key) const override;
    CFTypeRef GetValue(CFStringRef key) const override;
    bool SetValue(CFStringRef key, CFTypeRef value) override;
    bool RemoveValue(CFStringRef key) override;
    bool ContainsSetting(trvutils::ISetting const& setting) const override;
    trvutils::ISettingValue* GetSettingValue(trvutils::ISetting const& setting) const override;
    bool SetSettingValue(trvutils::ISetting const& setting, trvutils::ISettingValue const* value) override;

    virtual ContainerList const& GetReadingList() const;
    virtual ContainerList const& GetWritingList() const;
    virtual bool GetWriteToAll() const;

protected:
    ACompoundSettingsContainer(std::vector<trvutils::ISettingsContainer*> const& reading,
                               std::vector<trvutils::ISettingsContainer*> const& writing, bool writeToAll);
    ~ACompoundSettingsContainer() override;

private:
    template <class Write>
    bool OfferWrite(Write write);

    ContainerList reading_;
    ContainerList writing_;
    bool writeToAll_;
};

#endif
