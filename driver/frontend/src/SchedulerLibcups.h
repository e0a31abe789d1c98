// libcups's IPP client, for a job's requests to the scheduler: loaded the
// first time a job asks the scheduler something, so that a job that never
// asks maps no libcups. The requests keep everything libcups does for them
// (its authentication to a local scheduler, its encryption setting, its
// time-outs). Loaded local (its symbols stay out of the process's look-ups)
// and never unloaded.
#ifndef FRONTEND_SRC_SCHEDULERLIBCUPS_H
#define FRONTEND_SRC_SCHEDULERLIBCUPS_H

#include <cups/cups.h>
#include <cups/http.h>
#include <cups/ipp.h>

#include <optional>

namespace frontend {

// The functions the job's requests call.
struct LibcupsIPP {
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpClose) httpClose;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsDoRequest) cupsDoRequest;
    decltype(&::ippNew) ippNew;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippSetOperation) ippSetOperation;
    decltype(&::ippSetRequestId) ippSetRequestId;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddInteger) ippAddInteger;
    decltype(&::ippGetStatusCode) ippGetStatusCode;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippGetCollection) ippGetCollection;
    decltype(&::ippFirstAttribute) ippFirstAttribute;
    decltype(&::ippNextAttribute) ippNextAttribute;
    decltype(&::ippGetName) ippGetName;
    decltype(&::ippGetValueTag) ippGetValueTag;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetString) ippGetString;
};

// The functions of the library `soname` (dlopen, local); nothing when it
// cannot be loaded or lacks one of them.
std::optional<LibcupsIPP> LoadLibcupsIPP(char const* soname);

// libcups.so.2's, loaded on the first call; null when it cannot be loaded
// (the requests then fail as when the scheduler cannot be reached).
LibcupsIPP const* SchedulerLibcups();

// For tests: while the object lives, SchedulerLibcups() answers `library`
// (null: a library that cannot be loaded).
class ASchedulerLibcupsOverride {
public:
    explicit ASchedulerLibcupsOverride(LibcupsIPP const* library);
    ~ASchedulerLibcupsOverride();
    ASchedulerLibcupsOverride(ASchedulerLibcupsOverride const&) = delete;
    ASchedulerLibcupsOverride& operator=(ASchedulerLibcupsOverride const&) = delete;
};

}  // namespace frontend

#endif
