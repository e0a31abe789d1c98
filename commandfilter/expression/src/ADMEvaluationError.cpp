/*
 * Builds immutable, shared error objects from a category and a format. The variadic form opens the
 * argument list and passes it to the va_list form, which has the constructor format the text at
 * once, so no argument is needed after creation.
 */
#include <commandfilter/ADMEvaluationError.h>

std::shared_ptr<const ADMEvaluationError> ADMEvaluationError::errorWithCategory(int32_t category, CFStringRef format,
                                                                                ...) {
  va_list arguments;
  va_start(arguments, format);
  auto error = errorWithCategory(category, format, arguments);
  va_end(arguments);
  return error;
}

std::shared_ptr<const ADMEvaluationError> ADMEvaluationError::errorWithCategory(int32_t category, CFStringRef format,
                                                                                va_list arguments) {
  return std::make_shared<const ADMEvaluationError>(category, format, arguments);
}

ADMEvaluationError::ADMEvaluationError(int32_t category, CFStringRef format, va_list arguments)
    : category_(category),
      description_(format ? CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments) : CFSTR("")) {
  // Formatting can fail and return null; the empty text keeps description_ non-null for
  // copyDescription().
  if (description_ == nullptr) description_ = TRVCFOwner<CFStringRef>(CFSTR(""));
}

ADMEvaluationError::~ADMEvaluationError() = default;

// The caller owns the returned string and must release it.
CFStringRef ADMEvaluationError::copyDescription() const {
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("Error %d: %@"), static_cast<int>(category_),
                                  description_.get());
}
