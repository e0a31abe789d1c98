// An evaluation context for the language's tests: selectors answer from a
// table (@true, @false and @nil built in), every evaluation of a selector is
// counted, and the procedures Array and Dictionary build collections from
// their evaluated arguments; any other procedure answers the text
// "Name(arg, ...)" with its argument items' descriptions.
#ifndef TRV_COMMANDFILTER_TESTS_FAKEEVALUATIONCONTEXT_H
#define TRV_COMMANDFILTER_TESTS_FAKEEVALUATIONCONTEXT_H

#include <commandfilter/ADMEvaluationContext.h>

#include <map>
#include <string>

class FakeEvaluationContext : public ADMEvaluationContext {
 public:
  void clearErrors() override { error_.reset(); }
  void setLastError(ADMEvaluationErrorRef error) override { error_ = std::move(error); }
  ADMEvaluationErrorRef lastError() const override { return error_; }
  ADMValue valueForFeaturePathComponents(CFArrayRef components) override;
  ADMValue executeProcedure(CFStringRef name, const ADMItemsList* arguments) override;
  ADMValue processSelector(CFStringRef name) override;
  void resetEvaluations() override {}
  objc::Object* statusService() override { return nullptr; }
  const ADMGlobalConfiguration* globalConfiguration() override { return nullptr; }

  std::map<std::string, ADMValue> selectors;
  std::map<std::string, int> selectorEvaluations;

 private:
  ADMEvaluationErrorRef error_;
};

// UTF-8 text of a CF string ("<null>" for null).
std::string Utf8(CFStringRef text);
// "nil", or the value's text form, texts in quotes, arrays and dictionaries
// by their elements.
std::string Show(const ADMValue& value);
// "category: description" of the context's last error, or "".
std::string LastError(const ADMEvaluationContext& context);
ADMValue MakeText(const char* text);

#endif
