/*
 * Creates a printer's connection, gives it an IO interface of the class the printer information
 * names, and opens it with the caller's URI, descriptors and type. The first overload attaches a
 * printer status through the second.
 */
#include <printerstatus/OpenPrinter.h>

#include <printerstatus/IPrinterStatus.h>

#include <io/IIOConnection.h>
#include <io/IOKeys.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ABucket.h>

bool OpenPrinter(IPrinterInformation& information, IPrinterStatus& status, PrinterOpening const& opening,
                 IIOConnection*& connection)
{
    return OpenPrinter(information, opening, connection,
                       [&](IIOConnection& made) { status.Init(&made, &information, opening.server); });
}

bool OpenPrinter(IPrinterInformation& information, PrinterOpening const& opening, IIOConnection*& connection,
                 std::function<void(IIOConnection&)> const& attach)
{
    // Assigned before the later steps, so the caller holds the connection even if one of them
    // throws; null means that creation failed.
    connection =
        ACRIOConnection::CreateForPrinter(opening.model, opening.deviceURI, opening.connectionNames, opening.bundle);
    if (connection == nullptr)
        return false;
    trvutils::AQVString const className = information.GetClassName(connection->GetIOInterfaceFactoryRole());
    connection->CreateIOInterface(ABucket(), className, opening.ioStatus);
    // Runs before Open, so what is attached meets a connection that has its IO interface but has
    // not been opened here yet.
    attach(*connection);
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, opening.deviceURI);
    parameters.Set(kIOStdOutFdKey, opening.outputFd);
    parameters.Set(kIOTeeOutFdKey, opening.teeFd);
    parameters.Set(kIOTypeKey, opening.type);
    connection->Open(parameters);
    return true;
}
