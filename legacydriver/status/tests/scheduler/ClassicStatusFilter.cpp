// trv-test-classic-status-filter: a CUPS filter that runs the older build's
// status path over a real device: the shipped model's description, the job
// status of the older build (printer status and interpreter by its roles)
// on the IO chain of DEVICE_URI, and its status reporter writing to CUPS.
// It waits until the printer has shown an error and then recovered, and
// ends. Its input is not read.
#include <legacystatus/AJobStatus.h>
#include <legacystatus/APrinterStatus.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/AJob.h>
#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <modeljob/ModelJob.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/IJobCancellingController.h>
#include <printerstatus/IStatusReporter.h>
#include <printerstatus/OpenPrinter.h>
#include <testsupport/TreePaths.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <cstdio>
#include <exception>
#include <string>

#include "JobStop.h"

namespace {

using printerstatus_test::AJobStop;
using printerstatus_test::WaitWhile;

int Run(int argc, char** argv)
{
    AJob job(argv, argc);
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    std::string const bundlePath = testsupport::BuildPath("Platterline.bundle");
    std::string problem;
    ModelJob const model = LoadModelJob(bundlePath, "Varnholt Quenby", {}, problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "ERROR: %s\n", problem.c_str());
        return 1;
    }
    IPrinterInformation& information = *model.info.Get();
    classic::AJobStatus status(information);

    PrinterOpening opening;
    opening.model = trvutils::AQVString("Varnholt Quenby");
    opening.deviceURI = environment.GetDeviceURI();
    information.GetIOInterfaceFactoryNames(opening.connectionNames);
    opening.bundle =
        trvutils::ABundle(trvutils::AUrl(trvutils::AQVString(bundlePath.c_str()), true, kCFURLPOSIXPathStyle));
    IIOConnection* connection = nullptr;
    bool const opened = status.OpenPrinter(opening, 0, connection);
    struct Release {
        IIOConnection*& connection;
        ~Release()
        {
            if (connection != nullptr)
                connection->Release();
        }
    } release{connection};
    if (!opened) {
        std::fprintf(stderr, "ERROR: no connection for the device\n");
        return 1;
    }

    std::fprintf(stderr, "DEBUG: connection %s, status %s\n", connection->GetConnectionInfo().GetKey().GetUTF8String(),
                 status.GetPrinterStatus().IsStatusAvailable() ? "available" : "unavailable");
    AStatusNotification notification(2, AStatusNotification::JobEnvironment());
    AJobStop stop;
    status.StartReporter(stop, notification);
    IStatusReporter& reporter = *status.GetReporter();
    // Until the printer shows an error, then while it shows errors.
    WaitWhile([&] { return reporter.GetLastStatusInfo().GetErrorCode() == 0; }, 3000);
    WaitWhile([&] { return reporter.GetLastStatusInfo().GetErrorCode() != 0; }, 3000);
    APrinterStatusInfo const last = reporter.GetLastStatusInfo();
    status.StopReporter();
    notification.WithdrawRaisedReasons();
    std::fprintf(stderr, "DEBUG: classic status steps done, last event %d/%d\n", last.GetErrorCode(),
                 last.GetEventType());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "ERROR: %s\n", error.what());
    }
    return 1;
}
