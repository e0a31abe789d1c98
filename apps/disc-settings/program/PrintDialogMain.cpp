// trv-print-dialog QUEUE [FILE]: the print dialog of a queue of the disc
// printer. It opens the queue's PPD with its defaults and the user's saved
// options marked and shows the disc settings' panels; Save keeps the marked
// choices as the user's options of the queue, Print sends FILE with them.
#include <cups/cups.h>
#include <cups/ppd.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "DiscSettings/DiscConstants.h"
#include "DiscSettings/TRVPrintDialog.h"
#include "PrintDialog/PPDDialogHost.h"

namespace {

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

// The options become the user's options of the queue (lpoptions).
bool StoreOptions(const std::string& queue, const discsettings::PrintOptions& options)
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, count, dests);
    if (!dest) {
        cupsFreeDests(count, dests);
        return false;
    }
    for (const auto& [name, value] : options)
        dest->num_options = cupsAddOption(name.c_str(), value.c_str(), dest->num_options, &dest->options);
    const bool stored = cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) == 0;
    cupsFreeDests(count, dests);
    return stored;
}

// Sends the file as a job of the queue. The clipping diameters go as a
// text attribute: libcups would encode the braced value as a collection,
// which the scheduler does not hand to the queue's filters.
std::optional<int> SendJob(const std::string& queue, const std::string& file, const discsettings::PrintOptions& options)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const std::size_t slash = file.rfind('/');
    const std::string title = slash == std::string::npos ? file : file.substr(slash + 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    int count = 0;
    cups_option_t* plain = nullptr;
    for (const auto& [name, value] : options) {
        if (name == discsettings::kClippingDiametersName)
            ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, name.c_str(), nullptr, value.c_str());
        else
            count = cupsAddOption(name.c_str(), value.c_str(), count, &plain);
    }
    cupsEncodeOptions2(request, count, plain, IPP_TAG_JOB);
    cupsFreeOptions(count, plain);
    ipp_t* response = cupsDoFileRequest(CUPS_HTTP_DEFAULT, request, ("/printers/" + queue).c_str(), file.c_str());
    std::optional<int> job;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            job = ippGetInteger(id, 0);
    }
    if (!job)
        std::fprintf(stderr, "trv-print-dialog: %s: %s\n", queue.c_str(), cupsLastErrorString());
    ippDelete(response);
    return job;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: trv-print-dialog QUEUE [FILE]\n");
        return 2;
    }
    const std::string queue = arguments[1].toStdString();
    const std::string file = arguments.size() == 3 ? arguments[2].toStdString() : std::string();
    if (!file.empty() && access(file.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "trv-print-dialog: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr));
    if (!dest) {
        std::fprintf(stderr, "trv-print-dialog: no queue %s\n", queue.c_str());
        return 1;
    }
    const char* ppdPath = cupsGetPPD(queue.c_str());
    if (!ppdPath) {
        std::fprintf(stderr, "trv-print-dialog: %s has no PPD: %s\n", queue.c_str(), cupsLastErrorString());
        return 1;
    }
    const std::string ppdFile = ppdPath;
    auto host = std::make_shared<printdialog::PPDDialogHost>(ppdFile, dest.get());
    unlink(ppdFile.c_str());
    if (!host->ppdFile()) {
        std::fprintf(stderr, "trv-print-dialog: cannot read the PPD of %s\n", queue.c_str());
        return 1;
    }
    // The user's saved options over the defaults.
    cupsMarkOptions(host->ppdFile(), dest->num_options, dest->options);

    discsettings::TRVPrintDialog dialog(
        QString::fromStdString(queue), host, file,
        [&queue](const discsettings::PrintOptions& options) { return StoreOptions(queue, options); },
        [&queue](const std::string& path, const discsettings::PrintOptions& options) {
            const auto job = SendJob(queue, path, options);
            if (job)
                std::printf("%s-%d\n", queue.c_str(), *job);
            std::fflush(stdout);
            return job;
        });
    dialog.show();
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
