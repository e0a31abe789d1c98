// The items of a compiled expression. The lexer makes one item per token and
// the compiler links the same items into a tree; each item owns its operands.
// An item's kind code is also its precedence when it is an operator.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONITEMS_H
#define TRV_COMMANDFILTER_ADMEVALUATIONITEMS_H

#include <commandfilter/ADMValue.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdint>
#include <memory>
#include <string>

class ADMEvaluationContext;
class ADMEvaluationStack;

enum ADMEvaluationItemType : int32_t {
  kADMItemString = 0,
  kADMItemNumber = 1,
  kADMItemGlobalConstant = 2,
  kADMItemGlobalValue = 3,
  kADMItemSelector = 4,
  kADMItemFeaturePath = 5,
  kADMItemEmptyArguments = 6,
  kADMItemLastOperand = 9,
  kADMItemList = 21,
  kADMItemOr = 22,
  kADMItemAnd = 23,
  kADMItemEqual = 24,
  kADMItemNotEqual = 25,
  kADMItemLess = 26,
  kADMItemLessOrEqual = 27,
  kADMItemGreater = 28,
  kADMItemGreaterOrEqual = 29,
  kADMItemConcat = 30,
  kADMItemConcatIfNotNil = 31,
  kADMItemBitAnd = 32,
  kADMItemBitOr = 33,
  kADMItemBitXor = 34,
  kADMItemNot = 35,
  kADMItemProcedure = 36,
  kADMItemOpenBracket = 50,
  kADMItemCloseBracket = 51,
  kADMItemStartOfText = 52,
};

class ADMEvaluationItemBase;
using ADMEvaluationItemPtr = std::unique_ptr<ADMEvaluationItemBase>;

class ADMEvaluationItemBase {
 public:
  explicit ADMEvaluationItemBase(int32_t type) : type_(type) {}
  virtual ~ADMEvaluationItemBase() = default;
  ADMEvaluationItemBase(const ADMEvaluationItemBase&) = delete;
  ADMEvaluationItemBase& operator=(const ADMEvaluationItemBase&) = delete;

  int32_t type() const { return type_; }
  // The item's value, within the evaluation's budget (ADMEvaluationBudget):
  // once the budget is spent, nil, with the budget's error on `context`.
  ADMValue evaluate(ADMEvaluationContext& context) const;
  // The item's own work.
  virtual ADMValue compute(ADMEvaluationContext& context) const = 0;
  // Takes the item's operands off `stack` (the top is the rightmost); false
  // when there are too few, whatever was taken then being dropped.
  virtual bool takeOperands(ADMEvaluationStack& stack) { return true; }
  // The subtree as an S-expression, for diagnostics and tools.
  virtual void appendDescription(std::string& out) const = 0;
  std::string description() const;

 private:
  int32_t type_;
};

// Places `item` on `stack` after it took its operands from there; false
// (and the item dropped) for a null item or too few operands.
bool ADMPushToStack(ADMEvaluationStack& stack, ADMEvaluationItemPtr item);

// An item that names something by a text (constants, values, selectors,
// procedures).
class ADMEvaluationNamed {
 public:
  explicit ADMEvaluationNamed(CFStringRef name);
  ~ADMEvaluationNamed();
  ADMEvaluationNamed(const ADMEvaluationNamed&) = delete;
  ADMEvaluationNamed& operator=(const ADMEvaluationNamed&) = delete;
  CFStringRef name() const { return name_.get(); }

 private:
  TRVCFOwner<CFStringRef> name_;
};

class ADMEvaluationString : public ADMEvaluationItemBase {
 public:
  // `string` null is the nil argument the compiler inserts.
  explicit ADMEvaluationString(CFStringRef string);
  ~ADMEvaluationString() override;
  CFStringRef string() const { return string_.get(); }
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;

 private:
  TRVCFOwner<CFStringRef> string_;
};

class ADMEvaluationNumber : public ADMEvaluationItemBase {
 public:
  explicit ADMEvaluationNumber(CFNumberRef number);
  ~ADMEvaluationNumber() override;
  CFNumberRef number() const { return number_.get(); }
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;

 private:
  TRVCFOwner<CFNumberRef> number_;
};

class ADMEvaluationGlobalConstant : public ADMEvaluationItemBase, public ADMEvaluationNamed {
 public:
  explicit ADMEvaluationGlobalConstant(CFStringRef name)
      : ADMEvaluationItemBase(kADMItemGlobalConstant), ADMEvaluationNamed(name) {}
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

class ADMEvaluationGlobalValue : public ADMEvaluationItemBase, public ADMEvaluationNamed {
 public:
  explicit ADMEvaluationGlobalValue(CFStringRef name)
      : ADMEvaluationItemBase(kADMItemGlobalValue), ADMEvaluationNamed(name) {}
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

class ADMEvaluationSelector : public ADMEvaluationItemBase, public ADMEvaluationNamed {
 public:
  explicit ADMEvaluationSelector(CFStringRef selectorName)
      : ADMEvaluationItemBase(kADMItemSelector), ADMEvaluationNamed(selectorName) {}
  CFStringRef selectorName() const { return name(); }
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

class ADMEvaluationFeaturePath : public ADMEvaluationItemBase {
 public:
  // `components`: an array of texts, retained.
  explicit ADMEvaluationFeaturePath(CFArrayRef components);
  ~ADMEvaluationFeaturePath() override;
  CFArrayRef featurePath() const { return components_.get(); }
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;

 private:
  TRVCFOwner<CFArrayRef> components_;
};

// Brackets and the empty-argument marker "()": they have no value.
class ADMEvaluationNonExecutable : public ADMEvaluationItemBase {
 public:
  explicit ADMEvaluationNonExecutable(int32_t type) : ADMEvaluationItemBase(type) {}
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

class ADMEvaluationUnaryOperationBase : public ADMEvaluationItemBase {
 public:
  using ADMEvaluationItemBase::ADMEvaluationItemBase;
  const ADMEvaluationItemBase* operand() const { return operand_.get(); }
  void setOperand(ADMEvaluationItemPtr operand) { operand_ = std::move(operand); }
  bool takeOperands(ADMEvaluationStack& stack) override;

 private:
  ADMEvaluationItemPtr operand_;
};

class ADMEvaluationUnaryOperation : public ADMEvaluationUnaryOperationBase {
 public:
  explicit ADMEvaluationUnaryOperation(int32_t type) : ADMEvaluationUnaryOperationBase(type) {}
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

// A procedure before its operand: _Name operand.
class ADMEvaluationProcedure : public ADMEvaluationUnaryOperationBase, public ADMEvaluationNamed {
 public:
  explicit ADMEvaluationProcedure(CFStringRef procedureName)
      : ADMEvaluationUnaryOperationBase(kADMItemProcedure), ADMEvaluationNamed(procedureName) {}
  CFStringRef procedureName() const { return name(); }
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

class ADMEvaluationBinaryOperationBase : public ADMEvaluationItemBase {
 public:
  using ADMEvaluationItemBase::ADMEvaluationItemBase;
  const ADMEvaluationItemBase* leftOperand() const { return left_.get(); }
  const ADMEvaluationItemBase* rightOperand() const { return right_.get(); }
  void setLeftOperand(ADMEvaluationItemPtr operand) { left_ = std::move(operand); }
  void setRightOperand(ADMEvaluationItemPtr operand) { right_ = std::move(operand); }
  bool takeOperands(ADMEvaluationStack& stack) override;

 private:
  ADMEvaluationItemPtr left_;
  ADMEvaluationItemPtr right_;
};

class ADMEvaluationBinaryOperation : public ADMEvaluationBinaryOperationBase {
 public:
  explicit ADMEvaluationBinaryOperation(int32_t type) : ADMEvaluationBinaryOperationBase(type) {}
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;

  ADMValue performMakeListOperation(ADMEvaluationContext& context) const;
  ADMValue performOrOperation(ADMEvaluationContext& context) const;
  ADMValue performAndOperation(ADMEvaluationContext& context) const;
  ADMValue performEqualityOperation(ADMEvaluationContext& context) const;
  ADMValue performUnequalityOperation(ADMEvaluationContext& context) const;
  ADMValue performNumberComparisonOperation(ADMEvaluationContext& context) const;
  ADMValue performConcatOperation(ADMEvaluationContext& context) const;
  ADMValue performConcatIfNotNilOperation(ADMEvaluationContext& context) const;
  ADMValue performBitOperation(ADMEvaluationContext& context) const;
};

// A procedure between its first argument and the rest: left _Name right.
class ADMEvaluationOperatorProcedure : public ADMEvaluationBinaryOperationBase, public ADMEvaluationNamed {
 public:
  explicit ADMEvaluationOperatorProcedure(CFStringRef procedureName)
      : ADMEvaluationBinaryOperationBase(kADMItemProcedure), ADMEvaluationNamed(procedureName) {}
  CFStringRef procedureName() const { return name(); }
  ADMValue compute(ADMEvaluationContext& context) const override;
  void appendDescription(std::string& out) const override;
};

#endif
