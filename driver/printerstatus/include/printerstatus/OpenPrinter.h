// One way to open a printer: the IO connection made for the model and its
// device URI, the IO interface printer information names for the
// connection's role, the printer status set up over the connection, and
// the connection opened.
#ifndef PRINTERSTATUS_OPENPRINTER_H
#define PRINTERSTATUS_OPENPRINTER_H

#include <io/ABasicIOImpl.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <functional>
#include <vector>

class IIOConnection;
class IIOStatusInterpreter;
class IJobSettingsServer;
class IPrinterInformation;
class IPrinterStatus;

struct PrinterOpening {
    trvutils::AQVString model;
    trvutils::AQVString deviceURI;
    // The model's connection factory names; empty: every registered one.
    std::vector<trvutils::AQVString> connectionNames;
    // The bundle whose plug-ins reach the device.
    trvutils::ABundle bundle;
    // What the IO interface reports the device's state to; null: nothing.
    IIOStatusInterpreter* ioStatus = nullptr;
    // The job settings the printer status reads; null: none.
    IJobSettingsServer* server = nullptr;
    // The descriptor the print data goes to.
    int outputFd = 1;
    // A descriptor that gets a copy of the print data; -1: none.
    int teeFd = -1;
    EIOTypeValue type = kIOTypeUniCUPS;
};

// Makes the connection into `connection` (count 1 for the caller, set as
// soon as it is made, so that the caller holds it when a later step raises),
// then its IO interface, the printer status over it, and opens it. False,
// with nothing done, when no connection is made for the device URI; the
// steps' errors pass out.
bool OpenPrinter(IPrinterInformation& information, IPrinterStatus& status, PrinterOpening const& opening,
                 IIOConnection*& connection);
// The same with the step that sets up a status over the made connection,
// before it is opened, given by the caller.
bool OpenPrinter(IPrinterInformation& information, PrinterOpening const& opening, IIOConnection*& connection,
                 std::function<void(IIOConnection&)> const& attach);

#endif
