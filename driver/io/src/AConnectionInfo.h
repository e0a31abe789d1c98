// One entry of the bundle's "Connections" dictionary, read whole.
#ifndef IO_SRC_ACONNECTIONINFO_H
#define IO_SRC_ACONNECTIONINFO_H

#include <io/IConnectionInfo.h>

#include <CoreFoundation/CFDictionary.h>

// The bundle's "Connections" dictionary (lent), or null.
CFDictionaryRef ConnectionsOf(trvutils::ABundle const& bundle);

class AConnectionInfo final : public IConnectionInfo {
public:
    // Raises AQVInternalException when the bundle has no "Connections"
    // dictionary, or the entry or one of its six keys is missing.
    void InitializeWithConnectionName(trvutils::AQVString const& name, trvutils::ABundle const& bundle);

    trvutils::AQVString GetName() const override { return name_; }
    trvutils::AQVString GetKey() const override { return key_; }
    trvutils::AQVString GetDescription() const override { return description_; }
    trvutils::AQVString GetURIScheme() const override { return uriScheme_; }
    trvutils::AQVString GetModelKey() const override { return modelKey_; }
    trvutils::AQVString FormatDeviceID(trvutils::AQVString const& text) const override;
    std::int32_t GetType() const override { return type_; }

private:
    std::int32_t type_ = 0;
    trvutils::AQVString name_;
    trvutils::AQVString key_;
    trvutils::AQVString description_;
    trvutils::AQVString modelKey_;
    trvutils::AQVString uriScheme_;
    trvutils::AQVString deviceIDTemplate_;
};

#endif
