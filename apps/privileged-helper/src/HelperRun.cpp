#include "privhelper/HelperRun.h"

#include "PkexecRun.h"
#include "RecordInput.h"
#include "privhelper/Caller.h"
#include "privhelper/CommandRecord.h"
#include "privhelper/FileOperations.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace privhelper {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 255;

int Perform(CommandRecord const& record, Caller const& caller)
{
    bool const done = record.operation == Operation::CopyFile ? CopyFile(record.source, record.destination, caller)
                                                              : WriteDataAtomically(record.data, record.destination);
    return done ? kSuccess : kFailure;
}

}  // namespace

int RunHelper(int argc, char const* const* argv, int input, HelperPaths const& paths)
{
    bool const privileged = argc >= 2;
    if (privileged && !OperationForArgument(argv[1])) {
        return kFailure;
    }
    // Root by both IDs: a run that only a set-user-ID file made root acts
    // for its real user, through pkexec.
    bool const root = ::geteuid() == 0 && ::getuid() == 0;
    // Whose rights bound what a copy reads: root's own run acts for root.
    std::optional<Caller> caller = Caller{};
    if (privileged) {
        // Started by pkexec, which names the user who started it: only the
        // record follows, and only root acts.
        if (!root) {
            return kFailure;
        }
        caller = CallerOfPkexecUid(std::getenv("PKEXEC_UID"));
        if (!caller) {
            return kFailure;
        }
    } else {
        auto form = ReadUpTo(input, kAuthorizationFormSize);
        if (!form || form->size() < kAuthorizationFormSize) {
            return kFailure;
        }
    }
    auto bytes = ReadToEnd(input, kMaxRecordSize);
    if (!bytes) {
        return kFailure;
    }
    auto record = CheckCommandRecord(*bytes);
    if (!record) {
        return kFailure;
    }
    std::vector<std::string> const arguments = PrivilegedArguments(*record);
    if (privileged && std::vector<std::string>(argv + 1, argv + argc) != arguments) {
        return kFailure;
    }
    if (root) {
        return Perform(*record, *caller);
    }
    return RunThroughPkexec(paths.pkexec, paths.installedHelper, arguments, *bytes);
}

}  // namespace privhelper
