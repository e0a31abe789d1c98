#include "privhelper/HelperRun.h"

#include "PkexecRun.h"
#include "RecordInput.h"
#include "privhelper/CommandRecord.h"
#include "privhelper/FileOperations.h"

#include <optional>
#include <string_view>
#include <unistd.h>

namespace privhelper {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 255;

int Perform(CommandRecord const& record)
{
    bool const done = record.operation == Operation::CopyFile ? CopyFile(record.source, record.destination)
                                                              : WriteDataAtomically(record.data, record.destination);
    return done ? kSuccess : kFailure;
}

}  // namespace

int RunHelper(int argc, char const* const* argv, int input, HelperPaths const& paths)
{
    std::optional<Operation> privilegedOperation;
    if (argc == 2) {
        privilegedOperation = OperationForArgument(argv[1]);
        if (!privilegedOperation) {
            return kFailure;
        }
    } else if (argc != 1) {
        return kFailure;
    }
    bool const root = ::geteuid() == 0;
    if (privilegedOperation) {
        // Started by pkexec: only the record follows, and only root acts.
        if (!root) {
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
    if (!record || (privilegedOperation && record->operation != *privilegedOperation)) {
        return kFailure;
    }
    if (root) {
        return Perform(*record);
    }
    return RunThroughPkexec(paths.pkexec, paths.installedHelper, ArgumentForOperation(record->operation), *bytes);
}

}  // namespace privhelper
