// Helpers of the front-end tests: a complete CUPS filter environment and a
// capture of what this process writes on a descriptor.
#ifndef FRONTEND_TESTS_FRONTENDTESTSUPPORT_H
#define FRONTEND_TESTS_FRONTENDTESTSUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

// The 17 filter variables as cupsd 2.4 sets them (no CUPS_FONTPATH), with
// the process path given.
inline std::vector<std::pair<char const*, char const*>> const& FilterVariables()
{
    static std::vector<std::pair<char const*, char const*>> const variables = {
        {"CHARSET", "utf-8"},
        {"PPD", "/etc/cups/ppd/Disc.ppd"},
        {"CUPS_SERVERROOT", "/etc/cups"},
        {"TMPDIR", "/tmp"},
        {"CUPS_DATADIR", "/usr/share/cups"},
        {"CUPS_SERVER", "localhost"},
        {"IPP_PORT", "631"},
        {"CONTENT_TYPE", "application/pdf"},
        {"PRINTER", "Disc"},
        {"DEVICE_URI", "file:///dev/null"},
        {"CFProcessPath", "/usr/lib/cups/filter/platterline"},
        {"SOFTWARE", "CUPS/2.4.2"},
        {"LANG", "en_US.UTF-8"},
    };
    return variables;
}

inline void SetFilterEnvironment()
{
    for (auto const& [name, value] : FilterVariables())
        ::setenv(name, value, 1);
    for (char const* name : {"CUPS_FONTPATH", "CLASS", "CLASSIFICATION", "APPLE_LANGUAGE"})
        ::unsetenv(name);
}

// Everything written on `descriptor` between construction and Take().
class DescriptorCapture {
public:
    explicit DescriptorCapture(int descriptor) : descriptor_(descriptor)
    {
        file_ = std::tmpfile();
        saved_ = ::dup(descriptor_);
        ::fflush(nullptr);
        ::dup2(::fileno(file_), descriptor_);
    }
    ~DescriptorCapture() { Restore(); }
    DescriptorCapture(DescriptorCapture const&) = delete;
    DescriptorCapture& operator=(DescriptorCapture const&) = delete;

    std::string Take()
    {
        Restore();
        std::string text;
        std::rewind(file_);
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            text.append(buffer, got);
        return text;
    }

private:
    void Restore()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, descriptor_);
            ::close(saved_);
            saved_ = -1;
        }
    }

    int descriptor_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

#endif
