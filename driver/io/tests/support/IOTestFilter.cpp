// trv-io-test-filter: a CUPS filter for tests on a private scheduler. It
// builds the IO interface chain for DEVICE_URI as the raster filter job does
// (the connection for the queue PPD's product, the interface class that
// printer information names for the connection, the open with the device
// URI and standard output), logs the printer's device ID, and writes its
// input through the chain. SIGTERM (a cancel) delivers the cancel and
// aborts the chain, so a write held up by a printer that stopped reading
// ends and the filter exits by itself; a printer gone (the backend ended
// first) ends the write with -9783.
#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/AJob.h>
#include <frontend/AProcess.h>
#include <frontend/SignalRelay.h>

#include "TestFilterMain.h"

#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <io/IOKeys.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>
#include <trvutils/ABucket.h>
#include <testsupport/TreePaths.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <testsupport/TestDatabase.h>

#include <cups/ppd.h>

#include <atomic>
#include <memory>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using trvutils::AQVString;

namespace {

template <class T>
using Owned = ASharedObjectPtr<T>;

// The filter itself, registered with the signal relay under its own pid.
class IOJob : public AProcess {
public:
    explicit IOJob(IIOInterface& io) : io_(io) {}
    int GetPID() override { return static_cast<int>(::getpid()); }
    void OnSignal(int signal) override
    {
        if (signal != SIGTERM)
            return;
        cancelled_ = true;
        ACUPSLogStream(lkDebug) << "Cancelling the IO chain" << std::endl;
        try {
            io_.DeliverCancelSignal(true);
            io_.Abort();
        } catch (std::exception const& error) {
            ACUPSLogStream(lkDebug) << "Abort: " << error.what() << std::endl;
        }
    }
    bool Cancelled() const { return cancelled_; }

private:
    IIOInterface& io_;
    std::atomic<bool> cancelled_{false};
};

struct Released {
    void operator()(IIOConnection* connection) const { connection->Release(); }
};

std::string Product(ppd_file_t* ppd)
{
    std::string product = ppd != nullptr && ppd->product != nullptr ? ppd->product : "";
    if (product.size() >= 2 && product.front() == '(' && product.back() == ')')
        product = product.substr(1, product.size() - 2);
    return product;
}

int Run(int argc, char** argv)
{
    AJob job(argv, argc);
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    std::string const model = Product(environment.GetPPD());
    std::string const bundlePath = testsupport::BuildPath("Platterline.bundle");
    trvutils::ABundle bundle(trvutils::AUrl(AQVString(bundlePath.c_str()), true, kCFURLPOSIXPathStyle));

    // 1. The connection for the queue's product and the device URI, limited
    //    to the connections the model names an interface class for.
    Owned<IAttributeMgr> manager =
        testsupport::LoadDatabase(AQVString((bundlePath + "/Contents/Resources/XMLData").c_str()));
    Owned<IPrinterInformation> info(IPrinterInformation::Create(AQVString(model.c_str()), manager.Get()), false);
    if (!info) {
        ACUPSLogStream(lkError) << "No printer information for " << model << std::endl;
        return 1;
    }
    NameList names;
    info->GetIOInterfaceFactoryNames(names);
    std::unique_ptr<IIOConnection, Released> connection(
        ACRIOConnection::CreateForPrinter(AQVString(model.c_str()), environment.GetDeviceURI(), names, bundle));
    // 2. and 3. The interface class of the connection's role.
    AQVString const role = connection->GetIOInterfaceFactoryRole();
    AQVString const className = info->GetClassName(role);
    connection->CreateIOInterface(ABucket(), className, nullptr);
    // 4. Open for the device URI on standard output.
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, environment.GetDeviceURI());
    parameters.Set(kIOStdOutFdKey, 1);
    parameters.Set(kIOTeeOutFdKey, -1);
    connection->Open(parameters);
    IIOInterface& io = *connection->GetIOInterface();
    ACUPSLogStream(lkDebug) << "Opened " << className.GetUTF8String() << " for " << role.GetUTF8String() << " on "
                            << environment.GetDeviceURI().GetUTF8String() << std::endl;
    try {
        AQVString id;
        io.ReadDeviceStatus(id);
        ACUPSLogStream(lkDebug) << "Device ID: " << id.GetUTF8String() << std::endl;
    } catch (trvutils::AQVException const& error) {
        ACUPSLogStream(lkDebug) << "No device ID: " << error.what() << std::endl;
    }

    IOJob self(io);
    self.Start(0, 1, 2);
    // 5. The job's bytes through the chain.
    int const in = job.GetFileName().IsEmpty() ? 0 : ::open(job.GetFileName().GetUTF8String(), O_RDONLY);
    char buffer[65536];
    long long total = 0;
    ssize_t got;
    int rc = 0;
    try {
        while (!self.Cancelled() && (got = ::read(in, buffer, sizeof buffer)) > 0) {
            io.ToDevice(buffer, static_cast<std::size_t>(got), 0);
            total += got;
        }
    } catch (trvutils::AQVException const& error) {
        // A cancel may stop the backend before this filter hears of it: the
        // printer's end of the pipe is then gone (-9783).
        if (!self.Cancelled()) {
            ACUPSLogStream(lkDebug) << "Write failed after " << total << " bytes: " << error.what() << std::endl;
            rc = 1;
        }
    }
    if (self.Cancelled()) {
        ACUPSLogStream(lkDebug) << "Cancelled after " << total << " bytes" << std::endl;
    } else if (rc == 0) {
        connection->Close();
        ACUPSLogStream(lkDebug) << "Wrote " << total << " bytes" << std::endl;
    }
    self.ChangeState(pstaFinished);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTestFilter(argc, argv, Run);
}
