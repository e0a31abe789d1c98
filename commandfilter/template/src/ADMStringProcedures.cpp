/*
 * Adds two text procedures that template expressions can call, one giving a line break and one
 * putting quotes around a text. Both are entered in the procedure registry once, after which
 * evaluation contexts can find them by name.
 */
#include "ADMStringProcedures.h"

#include <commandfilter/ADMEvaluationContextBase.h>
#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMItemsList.h>
#include <commandfilter/ADMProcedureRegistry.h>

#include <mutex>

namespace {

ADMValue EndLine(ADMEvaluationContextBase&, const ADMItemsList*) { return ADMValue::retained(CFSTR("\n")); }

ADMValue ArgumentValue(const ADMItemsList* arguments, size_t index, ADMEvaluationContext& context) {
  // The index is not checked here, so callers compare it with the argument count first.
  const ADMEvaluationItemBase* item = arguments->items()[index];
  return item ? item->evaluate(context) : ADMValue();
}

// Enquote(text [, quotes]): the text between the quotes, a double quote on
// either side unless the second text names the opening and closing ones.
ADMValue Enquote(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  size_t count = arguments ? arguments->items().size() : 0;
  if (count == 0 || count > 2) {
    context.setRuntimeError(CFSTR("Incorrect number of arguments in _Enquote"));
    return {};
  }
  ADMValue text = ArgumentValue(arguments, 0, context);
  // A first argument that is no text gives nil without a runtime error; only a wrong count sets
  // one.
  if (!text.isString()) return {};
  auto string = static_cast<CFStringRef>(text.object());
  if (CFStringGetLength(string) == 0) return text;
  UniChar opening = '"', closing = '"';
  if (count == 2) {
    ADMValue quotes = ArgumentValue(arguments, 1, context);
    if (quotes.isString()) {
      auto quoteText = static_cast<CFStringRef>(quotes.object());
      CFIndex length = CFStringGetLength(quoteText);
      // One character serves on both sides and two are taken as opening and closing, so "<>"
      // around a gives <a>. Further characters are ignored, and an empty text keeps the double
      // quotes.
      if (length >= 1) opening = closing = CFStringGetCharacterAtIndex(quoteText, 0);
      if (length >= 2) closing = CFStringGetCharacterAtIndex(quoteText, 1);
    }
  }
  // The quotes are written as single 8-bit characters.
  char open = static_cast<char>(opening & 0xFF), close = static_cast<char>(closing & 0xFF);
  return ADMValue::adopted(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%c%@%c"), open, string, close));
}

}  // namespace

void ADMAddStringProcedures() {
  // Each template processor that is created calls this, so repeated calls must not register the
  // names again.
  static std::once_flag once;
  std::call_once(once, [] {
    ADMAddProcedure("EndLine", EndLine);
    ADMAddProcedure("Enquote", Enquote);
  });
}
