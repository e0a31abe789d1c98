/*
 * Turns a text or a format with arguments into an ADMEvaluationError and stores it as the
 * context's last error.
 */
#include <commandfilter/ADMEvaluationContext.h>

#include <cstdarg>

void ADMEvaluationContext::setRuntimeError(CFStringRef text) {
  // The text is passed as an argument, not as the format, so a percent sign in it is printed and
  // not interpreted.
  setLastError(ADMEvaluationError::errorWithCategory(ADMEvaluationError::kRuntime, CFSTR("%@"),
                                                     text ? text : CFSTR("Unknown error")));
}

void ADMEvaluationContext::report(int32_t category, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  setLastError(ADMEvaluationError::errorWithCategory(category, format, arguments));
  va_end(arguments);
}
