// IIOConnection: the one object through which a job reaches its printer.
// It finds the connection description for the device URI, builds the IO
// interface chain by class name and hands the IO parameters to it.
#ifndef IO_IIOCONNECTION_H
#define IO_IIOCONNECTION_H

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>

#include <vector>

class ABucket;
class IConnectionInfo;
class IIOInterface;
class IIOStatusInterpreter;

class IIOConnection {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    // Replaces the held chain. A null result raises AQVBadParameterException
    // "Unable to create IOInterface for <name>"; an unregistered name the
    // registry's error (the old chain then stays).
    virtual void CreateIOInterface(ABucket const& parameters, trvutils::AQVString const& className,
                                   IIOStatusInterpreter* interpreter) = 0;
    // Keeps the five IO keys present in the parameters.
    virtual void SetIOParameters(ABucket const& parameters) = 0;
    // Stored IO parameters with the caller's five keys on top; the caller's
    // bucket ends up holding exactly that merged set; then the chain opens.
    virtual void Open(ABucket& parameters) = 0;
    virtual void Close() = 0;
    // Lent; AQVNotReadyException "IO interface is not initialized." before
    // CreateIOInterface.
    virtual IIOInterface* GetIOInterface() = 0;
    virtual IConnectionInfo const& GetConnectionInfo() = 0;
    // "AIOInterfaceFactory <key>".
    virtual trvutils::AQVString GetIOInterfaceFactoryRole() = 0;
    virtual trvutils::ABundle GetBundle() const = 0;
    virtual trvutils::AQVString GetPrinterModel() = 0;
    virtual trvutils::AQVString GetPrinterURIString() = 0;
    // Lent; AQVNotReadyException "PrinterAddressDictionary was not set".
    virtual CFDictionaryRef GetPrinterAddressDictionary() const = 0;

protected:
    virtual ~IIOConnection() = default;
};

class ACRIOConnection {
public:
    // The caller owns the one reference. Failures become
    // AQVBadParameterException.
    static IIOConnection* CreateForPrinter(trvutils::AQVString const& model, trvutils::AQVString const& printerURI,
                                           std::vector<trvutils::AQVString> const& connectionNames,
                                           trvutils::ABundle const& bundle);
    // The address is an XML property list holding a dictionary.
    static IIOConnection* CreateFromPrinterAddress(CFDataRef address, trvutils::ABundle const& bundle);
};

#endif
