// A queue's PPD for the tests and fuzz targets, opened from its text: the
// text goes to a temporary file that is removed once libcups has read it.
#ifndef RASTERJOB_TESTS_TEXTPPD_H
#define RASTERJOB_TESTS_TEXTPPD_H

#include <cups/ppd.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace rasterjob_test {

// The PPD libcups reads from the text; null when it could not be written or
// read. The caller closes it.
inline ppd_file_t* OpenPPDText(std::string const& text)
{
    char name[] = "/tmp/rasterjob-ppd-XXXXXX";
    int const fd = ::mkstemp(name);
    if (fd < 0)
        return nullptr;
    bool const written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    ppd_file_t* const ppd = written ? ppdOpenFile(name) : nullptr;
    ::unlink(name);
    return ppd;
}

// An open PPD, closed with its owner.
class TextPPD {
public:
    explicit TextPPD(std::string const& text) : ppd_(OpenPPDText(text)) {}
    ~TextPPD() { ppdClose(ppd_); }
    TextPPD(TextPPD const&) = delete;
    TextPPD& operator=(TextPPD const&) = delete;
    ppd_file_t* Get() const { return ppd_; }

private:
    ppd_file_t* ppd_;
};

}  // namespace rasterjob_test

#endif
