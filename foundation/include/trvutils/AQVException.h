// The exception family of libtrvutils and of the driver: an error code, an
// optional message, source line and file, and a text built on demand.
#ifndef TRVUTILS_AQVEXCEPTION_H
#define TRVUTILS_AQVEXCEPTION_H

#include <trvutils/TRVExport.h>

#include <cstdint>
#include <exception>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Error codes raised by the library and the driver (and answered by the
// waits that report failure without throwing).
enum TamselError : std::int32_t {
    kTamselNoError = 0,
    kTamselNotFoundError = -43,
    kTamselBadParameterError = -50,
    kTamselTimeoutError = -9586,
    kTamselInternalError = -30870,
    kTamselNotReadyError = -30896,
};

class TRV_EXPORT AQVException : public std::exception {
public:
    AQVException() noexcept;
    AQVException(TamselError code, char const* message, int line, char const* file) noexcept;
    AQVException(AQVException const& other) noexcept;
    AQVException& operator=(AQVException const& other) noexcept;
    ~AQVException() override;

    void SetCode(TamselError code) noexcept { code_ = code; }
    TamselError GetCode() const noexcept { return code_; }
    operator TamselError() const noexcept { return code_; }

    int GetLine() const noexcept { return line_; }
    std::string const& GetFileName() const noexcept { return file_; }

    void SetMessage(char const* message) noexcept;

    // Builds "<message> (code C)" or "<message> (code C - line L of F)"; the
    // characters stay valid until the next GetMessage()/what() on this object.
    char const* GetMessage() const noexcept;
    char const* what() const noexcept override;

private:
    TamselError code_ = kTamselNoError;
    std::string message_;
    int line_ = 0;
    std::string file_;
    mutable std::string text_;
};

class TRV_EXPORT AQVNotFoundException : public AQVException {
public:
    explicit AQVNotFoundException(char const* message = nullptr, int line = 0, char const* file = nullptr) noexcept;
    ~AQVNotFoundException() override;
};

class TRV_EXPORT AQVBadParameterException : public AQVException {
public:
    explicit AQVBadParameterException(char const* message = nullptr, int line = 0, char const* file = nullptr) noexcept;
    ~AQVBadParameterException() override;
};

class TRV_EXPORT AQVTimeoutException : public AQVException {
public:
    explicit AQVTimeoutException(char const* message = nullptr, int line = 0, char const* file = nullptr) noexcept;
    ~AQVTimeoutException() override;
};

class TRV_EXPORT AQVInternalException : public AQVException {
public:
    explicit AQVInternalException(char const* message = nullptr, int line = 0, char const* file = nullptr) noexcept;
    ~AQVInternalException() override;
};

class TRV_EXPORT AQVNotReadyException : public AQVException {
public:
    explicit AQVNotReadyException(char const* message = nullptr, int line = 0, char const* file = nullptr) noexcept;
    ~AQVNotReadyException() override;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
