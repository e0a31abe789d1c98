/*
 * Implements the exception base class, which carries a code, a message and an optional source
 * position, and the derived types that each fix one code. Construction, copying and assignment
 * never throw: a string that cannot be copied is reported on stderr instead. The readable text is
 * put together only when it is asked for.
 */
#include <trvutils/AQVException.h>

#include <cstdio>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Copying into a std::string may fail; the exception types must not throw,
// so a failure is reported on stderr and whatever was copied is kept.
void AssignOrReport(std::string& to, char const* from, char const* report) noexcept
{
    try {
        // Null is a permitted message or file name and becomes empty; assigning a null pointer to
        // a std::string is undefined.
        if (from == nullptr)
            to.clear();
        else
            to.assign(from);
    } catch (...) {
        std::fputs(report, stderr);
    }
}

void AssignOrReport(std::string& to, std::string const& from, char const* report) noexcept
{
    try {
        to = from;
    } catch (...) {
        std::fputs(report, stderr);
    }
}

}  // namespace

AQVException::AQVException() noexcept = default;

AQVException::AQVException(TamselError code, char const* message, int line, char const* file) noexcept
    : code_(code), line_(line)
{
    static char const kReport[] = "Exception thrown in AQVException constructor!";
    AssignOrReport(message_, message, kReport);
    AssignOrReport(file_, file, kReport);
}

// Only the parts are copied; the assembled text is left out because GetMessage rebuilds it from
// them.
AQVException::AQVException(AQVException const& other) noexcept
    : std::exception(other), code_(other.code_), line_(other.line_)
{
    static char const kReport[] = "Exception thrown in AQVException copy constructor!";
    AssignOrReport(message_, other.message_, kReport);
    AssignOrReport(file_, other.file_, kReport);
}

AQVException& AQVException::operator=(AQVException const& other) noexcept
{
    if (this == &other)
        return *this;
    static char const kReport[] = "Exception thrown in AQVException::operator=!";
    code_ = other.code_;
    line_ = other.line_;
    AssignOrReport(message_, other.message_, kReport);
    AssignOrReport(file_, other.file_, kReport);
    return *this;
}

AQVException::~AQVException() = default;

void AQVException::SetMessage(char const* message) noexcept
{
    AssignOrReport(message_, message, "Exception thrown in AQVException::SetMessage!");
}

char const* AQVException::GetMessage() const noexcept
{
    try {
        // The suffix is kept whole however long the file name is.
        std::string suffix = " (code " + std::to_string(static_cast<int>(code_));
        if (!file_.empty())
            suffix += " - line " + std::to_string(line_) + " of " + file_;
        suffix += ')';
        text_ = message_ + suffix;
        // Points into this object, so it is valid until the next GetMessage or what call on it, or
        // until it is destroyed.
        return text_.c_str();
    } catch (...) {
        return "Exception thrown in AQVException::GetMessage!";
    }
}

char const* AQVException::what() const noexcept
{
    return GetMessage();
}

// Defines constructor and destructor of a derived type; the code is fixed here, so throwers pass
// only message and position.
#define TRV_DEFINE_EXCEPTION(Name, Code)                                                                               \
    Name::Name(char const* message, int line, char const* file) noexcept : AQVException(Code, message, line, file) {}  \
    Name::~Name() = default;

TRV_DEFINE_EXCEPTION(AQVNotFoundException, kTamselNotFoundError)
TRV_DEFINE_EXCEPTION(AQVBadParameterException, kTamselBadParameterError)
TRV_DEFINE_EXCEPTION(AQVTimeoutException, kTamselTimeoutError)
TRV_DEFINE_EXCEPTION(AQVInternalException, kTamselInternalError)
TRV_DEFINE_EXCEPTION(AQVNotReadyException, kTamselNotReadyError)

#undef TRV_DEFINE_EXCEPTION

}  // namespace com_trv_cups_disc_printer_util_1_0_0
