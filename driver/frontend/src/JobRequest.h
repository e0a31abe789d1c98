// A request about a job to the scheduler through libcups's IPP client
// (SchedulerLibcups.h), as a job's filter makes it: the job's own AJob, and
// the start program, which asks for the job before it runs the job program.
#ifndef FRONTEND_SRC_JOBREQUEST_H
#define FRONTEND_SRC_JOBREQUEST_H

#include "SchedulerLibcups.h"

#include <string>

namespace frontend {

// Where the request goes and the job it names, from the filter's
// environment and command line.
struct JobRequestTarget {
    std::string server;  // CUPS_SERVER
    int port = 0;        // IPP_PORT
    std::string queue;   // PRINTER
    int jobId = 0;
    std::string user;
    std::string charset;   // as IPP names it ("utf-8")
    std::string language;  // LANG (or APPLE_LANGUAGE) as it comes
};

// The natural language as IPP writes it: "fr_FR.UTF-8" gives "fr-fr";
// "C", "POSIX" and an empty text give "en".
std::string IPPLanguage(std::string const& language);

// The request (an ipp_op_t) for the job, asking for `requested` when not
// null, and the scheduler's response (null when it gave none). False, with
// nothing sent, when no connection is made within connectMilliseconds.
bool SendJobRequest(LibcupsIPP const& cups, JobRequestTarget const& target, int operation, char const* requested,
                    int connectMilliseconds, ipp_t*& response);

// The collection `name` of a response, in the text form of a collection
// option ("{a=1 b=2}"): its members that are numbers or plain words (at
// most 16, at most 1,024 bytes in all); empty when it holds none.
std::string CollectionOptionText(LibcupsIPP const& cups, ipp_t* response, char const* name);

}  // namespace frontend

#endif
