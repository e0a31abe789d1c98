// The one error record of the expression language. Errors are never raised:
// the lexer, the compiler, operators and contexts report one to the
// evaluation context, which keeps the last.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONERROR_H
#define TRV_COMMANDFILTER_ADMEVALUATIONERROR_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdarg>
#include <cstdint>
#include <memory>

class ADMEvaluationError {
 public:
  // Who found the error.
  enum Category : int32_t { kLexical = 0, kStructural = 1, kRuntime = 2 };

  // A new error whose description is `format` (CF format: %@, %C, %d...)
  // filled with the values that follow.
  static std::shared_ptr<const ADMEvaluationError> errorWithCategory(int32_t category, CFStringRef format, ...);
  static std::shared_ptr<const ADMEvaluationError> errorWithCategory(int32_t category, CFStringRef format,
                                                                     va_list arguments);

  ADMEvaluationError(int32_t category, CFStringRef format, va_list arguments);
  ~ADMEvaluationError();
  ADMEvaluationError(const ADMEvaluationError&) = delete;
  ADMEvaluationError& operator=(const ADMEvaluationError&) = delete;

  int32_t errorCategory() const { return category_; }
  // The description text; never null.
  CFStringRef errorDescription() const { return description_; }
  // "Error <category>: <description>"; the caller owns the result.
  CFStringRef copyDescription() const;

 private:
  int32_t category_;
  TRVCFOwner<CFStringRef> description_;
};

using ADMEvaluationErrorRef = std::shared_ptr<const ADMEvaluationError>;

#endif
