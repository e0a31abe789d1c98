#include "SourceFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace privhelper {

namespace {

// The path resolved to an O_PATH descriptor (which opens no device and
// reads nothing), checked to be a regular file, then opened for reading
// through that descriptor: the same file, whatever the path names by now.
Descriptor OpenRegular(char const* path)
{
    Descriptor located(::open(path, O_PATH | O_CLOEXEC));
    struct stat status {};
    if (!located || ::fstat(located.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    char reopen[64];
    std::snprintf(reopen, sizeof reopen, "/proc/self/fd/%d", located.get());
    Descriptor opened(::open(reopen, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat same {};
    if (!opened || ::fstat(opened.get(), &same) != 0 || !S_ISREG(same.st_mode) || same.st_dev != status.st_dev ||
        same.st_ino != status.st_ino) {
        return {};
    }
    return opened;
}

bool SendDescriptor(int socket, int fd)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent = 0;
    while ((sent = ::sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == 1;
}

// The one descriptor the child sent, or none; any other it sent is closed.
Descriptor ReceiveDescriptor(int socket)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    ssize_t got = 0;
    while ((got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got != 1) {
        return {};
    }
    Descriptor received;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        std::size_t const count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            Descriptor one(fd);
            if (!received) {
                received = std::move(one);
            }
        }
    }
    if ((message.msg_flags & MSG_CTRUNC) != 0) {
        return {};
    }
    return received;
}

// In the child: becomes caller for good (groups, then group, then user, so
// that no step needs a right the one before gave up), opens the source and
// sends it. Never returns.
[[noreturn]] void OpenInChild(int socket, char const* path, Caller const& caller)
{
    bool const dropped = ::setgroups(caller.groups.size(), caller.groups.data()) == 0 &&
        ::setresgid(caller.gid, caller.gid, caller.gid) == 0 && ::setresuid(caller.uid, caller.uid, caller.uid) == 0;
    // Root's rights must be gone: a way back would mean they were not.
    if (!dropped || ::geteuid() != caller.uid || ::getegid() != caller.gid || ::setuid(0) == 0) {
        ::_exit(1);
    }
    Descriptor source = OpenRegular(path);
    ::_exit(source && SendDescriptor(socket, source.get()) ? 0 : 1);
}

}  // namespace

Descriptor OpenSourceAs(std::string const& path, Caller const& caller)
{
    if (caller.uid == 0) {
        return OpenRegular(path.c_str());
    }
    // A child this process can wait for, whatever disposition it inherited.
    ::signal(SIGCHLD, SIG_DFL);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return {};
    }
    Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);
    pid_t const child = ::fork();
    if (child < 0) {
        return {};
    }
    if (child == 0) {
        OpenInChild(theirs.get(), path.c_str(), caller);
    }
    theirs = Descriptor();
    Descriptor source = ReceiveDescriptor(ours.get());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return {};
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return source;
}

}  // namespace privhelper
