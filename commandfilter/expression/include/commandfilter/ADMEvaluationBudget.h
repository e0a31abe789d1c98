// What one evaluation may spend, whatever the template asks: values or
// macros that refer to each other twice at each level would otherwise take
// time or memory that doubles with every level. The budget counts item
// evaluations (steps), the size of each value made (text characters and
// collection elements, nested ones included) and the sizes of all values
// made together; past any bound it is spent, every further item gives nil
// and the evaluation's error says which bound and whose evaluation it was.
//
// The outermost evaluation of a thread opens the budget (a scope); the
// evaluations it leads to (template values it reads, macros it calls) share
// it. The values of one template session also share a session's bounds, so
// that many values together stay bounded too. The command filter evaluates
// on one thread.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONBUDGET_H
#define TRV_COMMANDFILTER_ADMEVALUATIONBUDGET_H

#include <commandfilter/ADMEvaluationError.h>
#include <commandfilter/ADMValue.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

// What the values of one template session spent together.
struct ADMEvaluationSession {
  uint64_t steps = 0;
  uint64_t units = 0;
};

class ADMEvaluationBudget {
 public:
  // A template's values are short texts and small lists computed in a few
  // hundred steps: these bounds leave them a hundredfold room.
  static constexpr uint64_t kMaxSteps = 20000;
  static constexpr uint64_t kMaxValueSize = uint64_t{1} << 16;
  static constexpr uint64_t kMaxTotalSize = uint64_t{1} << 20;
  static constexpr uint64_t kMaxSessionSteps = 50000;
  static constexpr uint64_t kMaxSessionSize = uint64_t{1} << 22;

  // The budget open on this thread, or null.
  static ADMEvaluationBudget* current();

  bool spent() const { return error_ != nullptr; }
  // Why it was spent (a run-time error), or null.
  const ADMEvaluationErrorRef& error() const { return error_; }
  // One step more; false once the budget is spent.
  bool step();
  // Counts what `value` holds against the bounds; false once spent.
  bool charge(const ADMValue& value);
  // Counts `units` of work made outside a value (a macro's text compiled
  // again); false once spent.
  bool chargeUnits(uint64_t units);

 private:
  friend class ADMEvaluationBudgetScope;
  ADMEvaluationBudget(CFStringRef name, ADMEvaluationSession* session) : name_(name), session_(session) {}
  void spend(const char* what, uint64_t bound);

  CFStringRef name_;               // the value's key, or null for a bare expression
  ADMEvaluationSession* session_;  // or null
  uint64_t steps_ = 0;
  uint64_t total_ = 0;
  ADMEvaluationErrorRef error_;
};

// Opens a budget for the thread unless one is open already; `name` (the
// template value's key, or null) names it in the error, `session` (or
// null) counts for the template's session; both must outlive the scope.
class ADMEvaluationBudgetScope {
 public:
  explicit ADMEvaluationBudgetScope(CFStringRef name, ADMEvaluationSession* session = nullptr);
  ~ADMEvaluationBudgetScope();
  ADMEvaluationBudgetScope(const ADMEvaluationBudgetScope&) = delete;
  ADMEvaluationBudgetScope& operator=(const ADMEvaluationBudgetScope&) = delete;

  ADMEvaluationBudget& budget() { return *current_; }

 private:
  ADMEvaluationBudget own_;
  ADMEvaluationBudget* current_;
  bool opened_;
};

#endif
