// Cuts an expression text into items, one per call of nextItem(); lexical
// errors go to the context and end the stream.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONLEXER_H
#define TRV_COMMANDFILTER_ADMEVALUATIONLEXER_H

#include <commandfilter/ADMEvaluationItems.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <string>

class ADMEvaluationContext;

class ADMEvaluationLexer {
 public:
  // Positions count UTF-16 code units from 0.
  ADMEvaluationLexer(CFStringRef expressionString, ADMEvaluationContext& context);

  // The next item; null at the end of the text or after a lexical error
  // (already reported).
  ADMEvaluationItemPtr nextItem();
  size_t currentPosition() const { return position_; }
  int32_t previousType() const { return previousType_; }

 private:
  UniChar nextChar();
  void putCharBack();
  void skipWhitespaces();
  // Puts the character that ended a token back, unless it is white space.
  void endToken(UniChar c);
  CFStringRef copyRange(size_t start, size_t end) const;
  ADMEvaluationItemPtr readString();
  ADMEvaluationItemPtr readNumber();
  ADMEvaluationItemPtr readOperator();
  // The characters from here on that `accept` takes: a name or a selector.
  CFStringRef copyWhile(bool (*accept)(UniChar));
  CFStringRef copyGlobalName();
  CFArrayRef copyIdentifiersPath();

  std::u16string text_;
  size_t position_ = 0;
  ADMEvaluationContext& context_;
  int32_t previousType_ = kADMItemStartOfText;
};

#endif
