// libcups's reading of the queue's PPD: the driver program's route for jobs
// the start program handed no PPD bytes it could read.
#include <frontend/ACUPSEnvironment.h>
#include <frontend/PPDFile.h>

#include <trvutils/AQVException.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <string>

#include <unistd.h>

using trvutils::AQVNotFoundException;

ppd_file_t* ACUPSEnvironment::GetPPD()
{
    if (ppd_)
        return ppd_.get();
    // The scheduler names the queue's PPD in the filter environment: read
    // there, it costs no request. A copy is asked of the scheduler only when
    // that file cannot be read. The file's bytes are kept for the job's copy
    // of it, so that the file is read once; where the start program handed
    // over the bytes it read of the same file, they stand for the file.
    if (!masterPPDPath_.IsEmpty()) {
        std::string const named = NamedPPDPath();
        if (TakeHandedPPDText(named)) {
            ppd_ = ReadPPDText(ppdText_);
            if (ppd_)
                return ppd_.get();
            tookHandedPPD_ = false;
        }
        ppdFromFile_ = false;
        ppdText_.clear();
        if (!named.empty())
            ppd_ = ReadPPDFile(named, ppdText_);
        if (ppd_) {
            ppdFromFile_ = true;
            ppdReadPath_ = named;
            return ppd_.get();
        }
        ppdText_.clear();
    }
    std::string const queue = queueName_.GetUTF8String();
    char const* file = cupsGetPPD(queue.c_str());
    if (file == nullptr) {
        std::string const message =
            "Unable to get the PPD of queue \"" + queue + "\" from the scheduler: " + cupsLastErrorString();
        throw AQVNotFoundException(message.c_str());
    }
    std::string path(file);
    ppd_ = PPDHandle(ppdOpenFile(path.c_str()));
    ::unlink(path.c_str());
    if (!ppd_) {
        int line = 0;
        ppd_status_t const status = ppdLastError(&line);
        std::string const message = "The PPD of queue \"" + queue + "\" cannot be read: " + ppdErrorString(status) +
            " on line " + std::to_string(line);
        throw AQVNotFoundException(message.c_str());
    }
    return ppd_.get();
}
