// One case of the descriptor redirector, run as a program of its own because
// it moves the process's standard descriptors: ppdmodel_redirector_case CASE
// FOLDER. The test that starts it reads its standard output and error and
// the files it leaves in FOLDER.
#include <ppdmodel/AStdoutRedirector.h>
#include <ppdmodel/PPDReplyLines.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int const kFileFlags = O_WRONLY | O_CREAT | O_TRUNC;

// Set once in main before a case runs; In builds the paths from it.
std::string folder;

std::string In(char const* name)
{
    return folder + "/" + name;
}

// The flush of std::endl is essential. The descriptor is exchanged underneath std::cout, so text
// still in the buffer would come out at whatever target is in place later.
void Line(char const* text)
{
    std::cout << text << std::endl;
}

// What the descriptors 0, 1 and 2 pointed at when the program started.
struct stat firstTargets[3];

// Two descriptors count as the same target when device and inode agree, whatever their numbers. A
// closed descriptor makes fstat fail and counts as a different target.
bool SameTarget(int descriptor, struct stat const& expected)
{
    struct stat now {};
    return fstat(descriptor, &now) == 0 && now.st_dev == expected.st_dev && now.st_ino == expected.st_ino;
}

// The redirector's saved descriptors, noted by Run while the object lives, because CheckAtExit
// looks at them after its destruction. The -1 is never taken for a closed copy.
int savedCopies[3] = {-1, -1, -1};

// Runs after the redirector's destruction: it was registered before the
// redirector was made.
void CheckAtExit()
{
    std::string report = "exit:";
    for (int d = 0; d < 3; ++d)
        report += SameTarget(d, firstTargets[d]) ? " back" : " moved";
    for (int saved : savedCopies) {
        // lstat looks at the entry itself, which exists as long as the descriptor is open, and
        // does not follow it to the file. Only a number from 3 up whose entry is missing with
        // ENOENT counts as closed.
        std::string const entry = "/proc/self/fd/" + std::to_string(saved);
        struct stat ignored {};
        report += (saved >= 3 && lstat(entry.c_str(), &ignored) != 0 && errno == ENOENT) ? " closed" : " open";
    }
    report += "\n";
    // Writes straight to descriptor 1, so the line lands where that descriptor now points. On
    // failure _exit ends the process with 3, as exit must not be called again from an exit
    // handler.
    if (write(1, report.data(), report.size()) < 0)
        _exit(3);
}

// Returns the exit status of the program: 0 when the case ran, 2 for an unknown name. In the cases
// a null path puts the descriptor back to its first target.
int Run(std::string const& name)
{
    AStdoutRedirector& redirector = AStdoutRedirector::Instance();
    savedCopies[0] = redirector.fStdin.fSaved;
    savedCopies[1] = redirector.fStdout.fSaved;
    savedCopies[2] = redirector.fStderr.fSaved;
    if (name == "join") {
        Line("out 1");
        redirector.fStderr.RedirectToDescriptor(1);
        PPD::PrintWarning(PPD::AQVString("one"));
        Line("out 2");
        PPD::PrintError(PPD::AQVString("two"));
        // Flushed but without a newline, so the next message must follow on the same line: "out
        // 3FIN GETPPD".
        std::cout << "out 3" << std::flush;
        PPD::PrintFinish(PPD::AQVString("GETPPD"));
    } else if (name == "file") {
        Line("before");
        redirector.fStdout.RedirectTo(In("payload").c_str(), kFileFlags, 0666);
        Line("payload");
        redirector.fStdout.RedirectTo(nullptr, kFileFlags, 0666);
        Line("after");
    } else if (name == "two-files") {
        redirector.fStdout.RedirectTo(In("first").c_str(), kFileFlags, 0666);
        Line("into first");
        // Redirects again with no restore in between. The saved target must remain the one from
        // the start, or the restore below would lead back to the first file.
        redirector.fStdout.RedirectTo(In("second").c_str(), kFileFlags, 0666);
        Line("into second");
        redirector.fStdout.RedirectTo(nullptr, kFileFlags, 0666);
        Line("back");
    } else if (name == "truncate") {
        redirector.fStdout.RedirectTo(In("old").c_str(), kFileFlags, 0666);
        Line("new");
        redirector.fStdout.RedirectTo(nullptr, kFileFlags, 0666);
    } else if (name == "no-file") {
        redirector.fStdout.RedirectTo(In("first").c_str(), kFileFlags, 0666);
        try {
            // The folder does not exist, so the open fails. The reason line and the one after it
            // must then go to the first file, as descriptor 1 has not moved.
            redirector.fStdout.RedirectTo(In("missing/folder/file").c_str(), kFileFlags, 0666);
            Line("no failure reported");
        } catch (std::system_error const& e) {
            PPD::PrintError(PPD::AQVString(e.what()));
            if (e.code().value() == ENOENT)
                Line("reason ENOENT");
        }
        Line("still into first");
        redirector.fStdout.RedirectTo(nullptr, kFileFlags, 0666);
        Line("back");
    } else if (name == "exit") {
        // Leaves all three descriptors redirected on return, so that only the redirector's
        // destruction can bring them back. Descriptor 0 is opened without O_CREAT, so its file
        // must be there already.
        redirector.fStdin.RedirectTo(In("input").c_str(), O_RDONLY, 0);
        redirector.fStdout.RedirectTo(In("payload").c_str(), kFileFlags, 0666);
        redirector.fStderr.RedirectTo("/dev/null", O_RDWR | O_CREAT, 0777);
        Line("payload");
    } else {
        std::cerr << "unknown case " << name << std::endl;
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    // The order matters from here: the folder before a path is built, the first targets before the
    // redirector can move a descriptor, and the exit handler before Run makes the redirector,
    // since handlers and static destructors run in reverse order.
    folder = argv[2];
    for (int d = 0; d < 3; ++d)
        fstat(d, &firstTargets[d]);
    std::atexit(CheckAtExit);
    return Run(argv[1]);
}
