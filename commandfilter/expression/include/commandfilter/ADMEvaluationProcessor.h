// The entry to the expression language: compiles a text once, at creation,
// into an item tree, and evaluates that tree each time it is executed.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONPROCESSOR_H
#define TRV_COMMANDFILTER_ADMEVALUATIONPROCESSOR_H

#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMValue.h>

#include <CoreFoundation/CoreFoundation.h>

class ADMEvaluationContext;

class ADMEvaluationProcessor {
 public:
  // Compile errors go to `context`, which must outlive the processor.
  ADMEvaluationProcessor(CFStringRef expressionString, ADMEvaluationContext& context);

  // The root of the tree. A processor compiles once: later calls ignore the
  // text. Null when compiling failed.
  const ADMEvaluationItemBase* compileExpression(CFStringRef expressionString);
  const ADMEvaluationItemBase* rootItem() const { return root_.get(); }
  // The value of the tree in the processor's context; nil without a tree.
  ADMValue execute();

 private:
  ADMEvaluationItemPtr root_;
  bool compiled_ = false;
  ADMEvaluationContext& context_;
};

#endif
