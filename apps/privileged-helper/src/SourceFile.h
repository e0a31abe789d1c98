// The source of a copy, opened with the rights of the user the run acts
// for, never with root's on that user's behalf.
#pragma once

#include "Descriptor.h"
#include "privhelper/Caller.h"

#include <string>

namespace privhelper {

// The regular file at path, open for reading, as caller could open it: a
// child process with caller's user, group and groups resolves the path
// (following links, with caller's rights on every folder and link) to an
// object that opens nothing, checks that it is a regular file, then opens
// it for reading and hands the descriptor over. Root (a caller of ID 0)
// does the same in this process. An empty descriptor when caller may not
// read the file, it is missing or not a regular file (a device, a FIFO, a
// socket or a folder is never opened), or the child fails.
Descriptor OpenSourceAs(std::string const& path, Caller const& caller);

}  // namespace privhelper
