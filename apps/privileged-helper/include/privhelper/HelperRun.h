// One run of the privileged helper. Exit status 0 when the operation was
// performed, 255 for every failure.
//
// Command line: no argument (the caller's run), or exactly one of
// "--copy-file" and "--write-data" (the run pkexec starts as root; the
// record's operation must be that one). Any other command line, "--self-repair"
// among them, is refused.
//
// The caller's run reads the 32-byte authorization form (refused when
// short; its content decides nothing: polkit does) and the record, and
// checks the record whole. As root it then performs the record; as any
// other user it runs `pkexec <installed helper> <operation's argument>`
// and hands the record over a pipe: 0 when that run succeeded, 255 when it
// failed or polkit refused it.
#pragma once

namespace privhelper {

struct HelperPaths {
    // The installed helper: what pkexec starts as root, never argv[0].
    char const* installedHelper;
    char const* pkexec;
};

int RunHelper(int argc, char const* const* argv, int input, HelperPaths const& paths);

}  // namespace privhelper
