// The user a run acts for, whose rights bound what a copy may read: the user
// pkexec names in PKEXEC_UID for the run it started, the process's own user
// for a run started directly.
#pragma once

#include <optional>
#include <sys/types.h>
#include <vector>

namespace privhelper {

struct Caller {
    uid_t uid = 0;
    gid_t gid = 0;
    // The supplementary groups the user database gives the user.
    std::vector<gid_t> groups;
};

// The user of that ID as the user database knows it, or nothing (an ID
// without a user has no rights the helper could take).
std::optional<Caller> CallerOfUser(uid_t uid);

// The user whose ID text pkexec set in PKEXEC_UID: decimal digits only,
// within the range of user IDs; nothing for anything else or no text.
std::optional<Caller> CallerOfPkexecUid(char const* text);

}  // namespace privhelper
