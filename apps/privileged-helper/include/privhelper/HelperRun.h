// One run of the privileged helper. Exit status 0 when the operation was
// performed, 255 for every failure.
//
// Command line: no argument (the caller's run), or "--copy-file SOURCE
// DESTINATION" or "--write-data DESTINATION" (the run pkexec starts as
// root, which performs the record only when it names exactly these). Any
// other command line, "--self-repair" among them, is refused.
//
// The caller's run reads the 32-byte authorization form (refused when
// short; its content decides nothing: polkit does) and the record, and
// checks the record whole. As root (real and effective) it then performs
// the record; as any other user it runs `pkexec <installed helper>
// <operation's argument> <the record's paths>`, so that the prompt polkit
// shows names them, and hands the record over a pipe: 0 when that run
// succeeded, 255 when it failed or polkit refused it.
//
// A copy reads its source with the rights of the user the run acts for:
// pkexec's PKEXEC_UID in the run it started (refused without it), root in
// root's own run.
#pragma once

namespace privhelper {

struct HelperPaths {
    // The installed helper: what pkexec starts as root, never argv[0].
    char const* installedHelper;
    char const* pkexec;
};

int RunHelper(int argc, char const* const* argv, int input, HelperPaths const& paths);

}  // namespace privhelper
