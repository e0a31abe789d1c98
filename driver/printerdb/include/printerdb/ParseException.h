// The error of the job-settings rule language: a message and the span of
// text (first and last character offsets) it concerns.
#ifndef PRINTERDB_PARSEEXCEPTION_H
#define PRINTERDB_PARSEEXCEPTION_H

#include <cstddef>
#include <exception>
#include <string>

struct JSParseToken;

class ParseException : public std::exception {
public:
    ParseException(std::string message, std::size_t start, std::size_t end);
    ParseException(std::string message, std::size_t position);
    ParseException(std::string message, JSParseToken const& token);
    ~ParseException() override;

    char const* what() const noexcept override;

    // Moves the span by `distance` (from a rule's text into its element's text).
    void Offset(std::size_t distance);
    std::size_t GetStart() const { return start_; }
    std::size_t GetEnd() const { return end_; }

private:
    std::string message_;
    std::size_t start_;
    std::size_t end_;
};

#endif
