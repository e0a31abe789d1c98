// The IO connection of one printer.
#ifndef IO_SRC_AIOCONNECTION_H
#define IO_SRC_AIOCONNECTION_H

#include <trvutils/ABucket.h>
#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <atomic>
#include <memory>

// Reference-counted connection that keeps its source data, the facts derived from it and the
// current interface. The getters cache their results without a lock; only the count is atomic.
class AIOConnection final : public IIOConnection {
public:
    AIOConnection(trvutils::AQVString const& model, trvutils::AQVString const& printerURI,
                  std::vector<trvutils::AQVString> const& connectionNames, trvutils::ABundle const& bundle);
    AIOConnection(CFDictionaryRef address, trvutils::ABundle const& bundle);  // retains the address

    long Retain() override { return ++count_; }
    long Release() override;

    void CreateIOInterface(ABucket const& parameters, trvutils::AQVString const& className,
                           IIOStatusInterpreter* interpreter) override;
    void SetIOParameters(ABucket const& parameters) override;
    void Open(ABucket& parameters) override;
    void Close() override;
    IIOInterface* GetIOInterface() override;
    IConnectionInfo const& GetConnectionInfo() override;
    trvutils::AQVString GetIOInterfaceFactoryRole() override;
    trvutils::ABundle GetBundle() const override { return bundle_; }
    trvutils::AQVString GetPrinterModel() override;
    trvutils::AQVString GetPrinterURIString() override;
    CFDictionaryRef GetPrinterAddressDictionary() const override;

private:
    // Private, so that the object can only be destroyed through Release.
    ~AIOConnection() override;

    // Starts at 1: the creator owns a reference without calling Retain.
    std::atomic<long> count_{1};
    // Empty until known; the same goes for printerModel_.
    trvutils::AQVString printerURI_;
    trvutils::AQVString printerModel_;
    // Null when the connection was built from a URI; GetPrinterAddressDictionary then throws.
    TRVCFOwner<CFDictionaryRef> address_;
    std::unique_ptr<IConnectionInfo> connectionInfo_;
    // Holds one reference, given up in the destructor or when CreateIOInterface replaces it.
    IIOInterface* interface_ = nullptr;
    std::vector<trvutils::AQVString> connectionNames_;
    trvutils::ABundle bundle_;
    // IO keys from SetIOParameters, used as defaults by Open.
    ABucket parameters_;
};

// The model in an AppleTalk URI (user: printer name, password: model).
trvutils::AQVString AppleTalkModelFromURI(trvutils::AQVString const& uri);

#endif
