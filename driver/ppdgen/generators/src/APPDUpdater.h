// The base of every updater: the keyword walk of the three update forms and
// the readers and writers the updaters share. A subclass fills the four
// tables (device readers, installed-PPD readers, document writers, defaults
// writers) with members bound to their keyword and source or target.
#ifndef PPDGEN_APPDUPDATER_H
#define PPDGEN_APPDUPDATER_H

#include <ppdgen/IPPDUpdater.h>

#include <trvutils/ASharedObject.h>

#include <functional>

namespace PPDGeneration {

// True when it put a value into the string.
using ValueReader = std::function<bool(AQVString&)>;
using ValueWriter = std::function<void(AQVString const&)>;
// Keyword to reader or writer; adding a present keyword keeps the entry.
using ReaderTable = std::map<AQVString, ValueReader>;
using WriterTable = std::map<AQVString, ValueWriter>;

class APPDUpdater : public IPPDUpdater {
public:
    APPDUpdater() = default;
    ~APPDUpdater() override;
    APPDUpdater(APPDUpdater const&) = delete;
    APPDUpdater& operator=(APPDUpdater const&) = delete;

    void Initialize(IPPDPrinterInfo* printerInfo, std::vector<AQVString> const& keywords) override;
    bool UpdateFromDevice(IPPD* document, AQVString const& deviceURI) override;
    bool UpdateFromInstalledPPD(IPPD* document, PPDView const* installed) override;
    bool UpdateDefaults(AQVString const& deviceURI, DriverDefaults* defaults) override;

    // Each empties the table first.
    virtual void CollectDeviceReaders(AQVString const& deviceURI, ReaderTable& readers) = 0;
    virtual void CollectInstalledPPDReaders(PPDView const* installed, ReaderTable& readers) = 0;
    virtual void CollectPPDWriters(IPPD* document, WriterTable& writers) = 0;
    virtual void CollectDefaultsWriters(DriverDefaults* defaults, WriterTable& writers) = 0;

protected:
    IPPDPrinterInfo* GetPrinterInfo() const { return printerInfo_; }

    // Every keyword in order while each has a reader and, when the reader
    // gives a value, a writer; a reader without a value skips its keyword.
    // Errors of readers and writers pass.
    bool Transfer(ReaderTable const& readers, WriterTable const& writers) const;

    // The value of the keyword's first attribute.
    bool ReadInstalledAttribute(AQVString const& keyword, PPDView const* installed, AQVString& value) const;
    // The default choice of the keyword's option.
    bool ReadInstalledOptionDefault(AQVString const& keyword, PPDView const* installed, AQVString& value) const;
    // Every attribute of the keyword replaced by one with the value.
    void WritePPDAttribute(IPPD* document, AQVString const& keyword, AQVString const& value) const;
    // The keyword's option defaults to the value when it offers that choice.
    void WritePPDOptionDefault(IPPD* document, AQVString const& keyword, AQVString const& value) const;
    // "Default" and the keyword, set to the value.
    void WriteDefault(DriverDefaults* defaults, AQVString const& keyword, AQVString const& value) const;

private:
    IPPDPrinterInfo* printerInfo_ = nullptr;
    std::vector<AQVString> keywords_;
};

// The creator every updater class registers.
template <class T>
IPPDUpdater* MakeUpdater()
{
    return ASharedObject<T>::Create();
}

}  // namespace PPDGeneration

#endif
