// ACUPSLogStream: an output stream bound to one CUPS message kind and one
// descriptor. Each flush cuts the collected text into lines and writes every
// line with the kind's prefix ("DEBUG: ", "ERROR: " ...) in front of it.
#ifndef FRONTEND_ACUPSLOGSTREAM_H
#define FRONTEND_ACUPSLOGSTREAM_H

#include <ostream>
#include <sstream>
#include <string>

enum ELogKind {
    lkAlert = 0,
    lkAttr = 1,
    lkCrit = 2,
    lkDebug = 3,
    lkDebug2 = 4,
    lkEmerg = 5,
    lkError = 6,
    lkInfo = 7,
    lkNotice = 8,
    lkPage = 9,
    lkPageNumber = 10,
    lkState = 11,
    lkStateAdd = 12,
    lkStateRemove = 13,
    lkWarning = 14,
};

// The prefix of a kind; the empty text for a value outside 0-14.
char const* GetLogPrefix(int kind) noexcept;

class ACUPSLogBuffer : public std::stringbuf {
public:
    // With `duplicate` the buffer writes to (and closes) dup(descriptor);
    // otherwise to the caller's descriptor, which it never closes.
    ACUPSLogBuffer(std::string prefix, int descriptor, bool duplicate);
    ~ACUPSLogBuffer() override;

    ACUPSLogBuffer(ACUPSLogBuffer const&) = delete;
    ACUPSLogBuffer& operator=(ACUPSLogBuffer const&) = delete;

protected:
    // Writes the collected lines, each after the prefix, and empties the
    // buffer; always 0. The lines of one flush are written whole and in
    // order, also when they need more than one gather write, and never mix
    // with the lines another stream of this process flushes at the same time.
    int sync() override;

private:
    std::string prefix_;
    int descriptor_;
    bool ownsDescriptor_;
};

class ACUPSLogStream : public std::ostream {
public:
    // `kind` is an ELogKind. Destruction does not flush: text after the last
    // flush is dropped.
    explicit ACUPSLogStream(int kind, int descriptor = 2, bool duplicate = false);
    ~ACUPSLogStream() override;

private:
    ACUPSLogBuffer buffer_;
};

#endif
