// Compilation is operator precedence over the lexer's items: operands go to
// the output stack, operators wait on the operator stack until one of lower
// precedence arrives, and building an operator takes its operands off the
// output stack.
#include <commandfilter/ADMEvaluationProcessor.h>

#include <commandfilter/ADMEvaluationContext.h>
#include <commandfilter/ADMEvaluationLexer.h>
#include <commandfilter/ADMEvaluationStack.h>

#include <algorithm>

namespace {

// Trees deeper than this are refused: evaluating and freeing a tree recurse
// along its depth.
constexpr int kMaxDepth = 200;

int Depth(const ADMEvaluationItemBase* item) {
  if (item == nullptr) return 0;
  if (auto* unary = dynamic_cast<const ADMEvaluationUnaryOperationBase*>(item)) return 1 + Depth(unary->operand());
  if (auto* binary = dynamic_cast<const ADMEvaluationBinaryOperationBase*>(item))
    return 1 + std::max(Depth(binary->leftOperand()), Depth(binary->rightOperand()));
  return 1;
}

class Compilation {
 public:
  Compilation(CFStringRef text, ADMEvaluationContext& context) : lexer_(text, context), context_(context) {}

  ADMEvaluationItemPtr run() {
    while (ADMEvaluationItemPtr item = lexer_.nextItem()) {
      int32_t type = item->type();
      if (!place(std::move(item))) return nullptr;
      previous_ = type;
    }
    while (ADMEvaluationItemPtr item = operators_.pop()) {
      if (item->type() == kADMItemOpenBracket) return braceBalance();
      if (!build(std::move(item))) return nullptr;
    }
    ADMEvaluationItemPtr root = output_.pop();
    if (!root || !output_.empty()) return incorrectExpression();
    return root;
  }

 private:
  bool place(ADMEvaluationItemPtr item) {
    int32_t type = item->type();
    if (type <= kADMItemLastOperand) {
      output_.push(std::move(item));
    } else if (type == kADMItemCloseBracket) {
      if (previous_ == kADMItemOpenBracket) {
        operators_.pop();
        output_.push(std::make_unique<ADMEvaluationNonExecutable>(kADMItemEmptyArguments));
        return true;
      }
      for (;;) {
        ADMEvaluationItemPtr waiting = operators_.pop();
        if (!waiting) {
          braceBalance();
          return false;
        }
        if (waiting->type() == kADMItemOpenBracket) break;
        if (!build(std::move(waiting))) return false;
      }
    } else if (operators_.empty() || type == kADMItemOpenBracket) {
      operators_.push(std::move(item));
    } else {
      if (type == kADMItemList && (previous_ == kADMItemOpenBracket || previous_ == kADMItemList))
        output_.push(std::make_unique<ADMEvaluationString>(nullptr));
      while (operators_.top() && operators_.top()->type() != kADMItemOpenBracket && operators_.top()->type() >= type)
        if (!build(operators_.pop())) return false;
      operators_.push(std::move(item));
    }
    return true;
  }

  // Builds an operator from the output stack. One that finds too few
  // operands makes the whole text incorrect: dropping it would compile a
  // different expression than the one written.
  bool build(ADMEvaluationItemPtr item) {
    if (output_.pushWithSubtreeCreation(std::move(item)) && Depth(output_.top()) <= kMaxDepth) return true;
    incorrectExpression();
    return false;
  }

  ADMEvaluationItemPtr braceBalance() {
    context_.report(ADMEvaluationError::kStructural, CFSTR("Incorrect brace balance"));
    return nullptr;
  }

  ADMEvaluationItemPtr incorrectExpression() {
    context_.report(ADMEvaluationError::kStructural, CFSTR("Incorrect Expression"));
    return nullptr;
  }

  ADMEvaluationLexer lexer_;
  ADMEvaluationContext& context_;
  ADMEvaluationStack output_;
  ADMEvaluationStack operators_;
  int32_t previous_ = kADMItemStartOfText;
};

}  // namespace

ADMEvaluationProcessor::ADMEvaluationProcessor(CFStringRef expressionString, ADMEvaluationContext& context)
    : context_(context) {
  compileExpression(expressionString);
}

const ADMEvaluationItemBase* ADMEvaluationProcessor::compileExpression(CFStringRef expressionString) {
  if (!compiled_) {
    compiled_ = true;
    root_ = Compilation(expressionString, context_).run();
  }
  return root_.get();
}

ADMValue ADMEvaluationProcessor::execute() { return root_ ? root_->evaluate(context_) : ADMValue(); }
