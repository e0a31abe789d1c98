#include <ppdmodel/AStdoutRedirector.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseSystemError(int error, std::string const& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

AStdoutRedirector::ASavedDescriptor::ASavedDescriptor(int descriptor) : fDescriptor(descriptor), fSaved(dup(descriptor))
{
}

AStdoutRedirector::ASavedDescriptor::~ASavedDescriptor()
{
    try {
        RedirectTo(nullptr, O_RDWR | O_CREAT, 0777);
    } catch (...) {
        // Without a saved copy there is nothing to go back to; exit goes on.
    }
    if (fSaved >= 0)
        close(fSaved);
}

void AStdoutRedirector::ASavedDescriptor::RedirectTo(char const* path, int flags, int mode)
{
    int const target = path != nullptr ? open(path, flags, mode) : dup(fSaved);
    if (target < 0) {
        int const error = errno;
        if (path != nullptr)
            RaiseSystemError(error,
                             "Can't open \"" + std::string(path) + "\" for descriptor " + std::to_string(fDescriptor));
        RaiseSystemError(error, "Can't restore descriptor " + std::to_string(fDescriptor));
    }
    if (target == fDescriptor)
        return;  // the descriptor was closed and the open took its number
    int const result = dup2(target, fDescriptor);
    int const error = errno;
    close(target);
    if (result < 0)
        RaiseSystemError(error, "Can't redirect descriptor " + std::to_string(fDescriptor));
}

void AStdoutRedirector::ASavedDescriptor::RedirectToDescriptor(int other)
{
    if (dup2(other, fDescriptor) < 0)
        RaiseSystemError(errno,
                         "Can't redirect descriptor " + std::to_string(fDescriptor) + " to descriptor " +
                             std::to_string(other));
}

AStdoutRedirector& AStdoutRedirector::Instance()
{
    // Destroyed at normal exit, members in reverse order: standard error,
    // standard output, standard input each go back to their first targets.
    static AStdoutRedirector redirector;
    return redirector;
}
