// The one error the network library raises: a message text, copied.
#ifndef QVKRIP_THREADSAFEEXCEPTION_H
#define QVKRIP_THREADSAFEEXCEPTION_H

#include <exception>
#include <string>

namespace QV::SNMP_Printing {

class ThreadSafeException : public std::exception {
 public:
  explicit ThreadSafeException(std::string message) : message_(std::move(message)) {}
  ~ThreadSafeException() override = default;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace QV::SNMP_Printing

#endif
