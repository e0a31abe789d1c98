/*
 * Looks up a user's primary and supplementary groups in the system's user database, starting from
 * a numeric ID or from its decimal text. The text is only parsed and range-checked before the
 * number goes to the same lookup. A lookup that fails or stays incomplete gives nothing, never a
 * caller with part of the groups.
 */
#include "privhelper/Caller.h"

#include <cerrno>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace privhelper {

namespace {

// A user in more groups than this is refused rather than read in part.
constexpr int kMaxGroups = 65536;

}  // namespace

std::optional<Caller> CallerOfUser(uid_t uid)
{
    long const suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    // ERANGE means the entry did not fit. From 16384 bytes, six doublings reach the limit of 1
    // MiB.
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr || found->pw_uid != uid) {
        return std::nullopt;
    }
    Caller caller;
    caller.uid = uid;
    caller.gid = found->pw_gid;
    int count = 64;
    for (;;) {
        caller.groups.resize(static_cast<std::size_t>(count));
        int wanted = count;
        // When the array is too small, the call fails and puts the number needed in wanted: for 70
        // groups the first try with 64 fails and the second fits.
        if (::getgrouplist(found->pw_name, found->pw_gid, caller.groups.data(), &wanted) >= 0) {
            caller.groups.resize(static_cast<std::size_t>(wanted));
            return caller;
        }
        if (wanted <= count || wanted > kMaxGroups) {
            return std::nullopt;
        }
        count = wanted;
    }
}

std::optional<Caller> CallerOfPkexecUid(char const* text)
{
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (char const* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return std::nullopt;
        }
        // Checking after each digit keeps the value small enough that the next multiplication
        // cannot overflow.
        value = value * 10 + static_cast<unsigned>(*c - '0');
        // (uid_t)-1 is no user: it means "unchanged" to the calls that set IDs.
        if (value >= std::numeric_limits<uid_t>::max()) {
            return std::nullopt;
        }
    }
    return CallerOfUser(static_cast<uid_t>(value));
}

}  // namespace privhelper
