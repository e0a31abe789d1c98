// IConnectionInfo: what a kind of printer connection is, as the driver
// bundle's "Connections" dictionary describes it, and how one is found.
#ifndef IO_ICONNECTIONINFO_H
#define IO_ICONNECTIONINFO_H

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <memory>

class IConnectionInfo {
public:
    virtual ~IConnectionInfo() = default;
    virtual trvutils::AQVString GetName() const = 0;
    virtual trvutils::AQVString GetKey() const = 0;
    virtual trvutils::AQVString GetDescription() const = 0;
    virtual trvutils::AQVString GetURIScheme() const = 0;
    virtual trvutils::AQVString GetModelKey() const = 0;
    // The device-ID template with its "%@" replaced by text ("%%" gives
    // "%"); a template with any other conversion raises
    // AQVBadParameterException.
    virtual trvutils::AQVString FormatDeviceID(trvutils::AQVString const& text) const = 0;
    virtual std::int32_t GetType() const = 0;
};

class IConnectionInfoLookup {
public:
    virtual bool operator()(IConnectionInfo const& info) const = 0;
    virtual ~IConnectionInfoLookup() = default;
};

// Matches the description whose "key" equals the held key exactly.
class AConnectionInfoLookupByXMLKey final : public IConnectionInfoLookup {
public:
    explicit AConnectionInfoLookupByXMLKey(trvutils::AQVString const& key) : key_(key) {}
    bool operator()(IConnectionInfo const& info) const override { return info.GetKey() == key_; }

private:
    trvutils::AQVString key_;
};

// Matches the description whose "uri-scheme" equals the held scheme exactly.
class AConnectionInfoLookupByURIScheme final : public IConnectionInfoLookup {
public:
    explicit AConnectionInfoLookupByURIScheme(trvutils::AQVString const& scheme) : scheme_(scheme) {}
    bool operator()(IConnectionInfo const& info) const override { return info.GetURIScheme() == scheme_; }

private:
    trvutils::AQVString scheme_;
};

// Every lookup reads the bundle again; nothing found raises
// AQVNotFoundException "Cannot find connection info object for specified
// name" (XML key, URI scheme).
class ACRConnectionInfo {
public:
    static std::unique_ptr<IConnectionInfo> FindByName(trvutils::AQVString const& name,
                                                       trvutils::ABundle const& bundle);
    static std::unique_ptr<IConnectionInfo> FindByXMLKey(trvutils::AQVString const& key,
                                                         trvutils::ABundle const& bundle);
    static std::unique_ptr<IConnectionInfo> FindByURIScheme(trvutils::AQVString const& scheme,
                                                            trvutils::ABundle const& bundle);
    // The first description, in name order, that the test accepts; entries
    // that fail to read are skipped. Null when none.
    static std::unique_ptr<IConnectionInfo> FindIf(IConnectionInfoLookup const& test, trvutils::ABundle const& bundle);
};

#endif
