// Item construction and the S-expression form of a tree.
#include <commandfilter/ADMEvaluationItems.h>

#include <commandfilter/ADMTextUTF8.h>

#include <CFStringText.h>

void ADMAppendUTF8(std::string& out, CFStringRef text) { out += cftext::UTF8(text, '?'); }

namespace {

// These names appear in descriptions only and need not be the spelling in the source: both "!" and
// the word "not" are shown as "not". A type without an operator name gives "?".
const char* OperatorName(int32_t type) {
  switch (type) {
    case kADMItemList:
      return ",";
    case kADMItemOr:
      return "|";
    case kADMItemAnd:
      return "&";
    case kADMItemEqual:
      return "=";
    case kADMItemNotEqual:
      return "!=";
    case kADMItemLess:
      return "lt";
    case kADMItemLessOrEqual:
      return "le";
    case kADMItemGreater:
      return "gt";
    case kADMItemGreaterOrEqual:
      return "ge";
    case kADMItemConcat:
      return "+";
    case kADMItemConcatIfNotNil:
      return "~";
    case kADMItemBitAnd:
      return "bitand";
    case kADMItemBitOr:
      return "bitor";
    case kADMItemBitXor:
      return "bitxor";
    case kADMItemNot:
      return "not";
    default:
      return "?";
  }
}

// Writes its own leading space, so callers add no separators. An empty slot is shown as "?", which
// lets a tree be described before its operands are filled in.
void AppendOperand(std::string& out, const ADMEvaluationItemBase* item) {
  out += ' ';
  if (item)
    item->appendDescription(out);
  else
    out += "?";
}

}  // namespace

// The whole tree appends to this one string, each operator writing itself and then its operands.
// An equality of the string a and the selector b reads (= "a" @b).
std::string ADMEvaluationItemBase::description() const {
  std::string out;
  appendDescription(out);
  return out;
}

// A null name becomes the empty text, so the methods that append name() need no null test.
ADMEvaluationNamed::ADMEvaluationNamed(CFStringRef name)
    : name_(name ? static_cast<CFStringRef>(CFRetain(name)) : CFSTR("")) {}
ADMEvaluationNamed::~ADMEvaluationNamed() = default;

// Unlike a name, a null string stays null and is described as nil, which keeps it apart from the
// empty string "".
ADMEvaluationString::ADMEvaluationString(CFStringRef string)
    : ADMEvaluationItemBase(kADMItemString), string_(string ? static_cast<CFStringRef>(CFRetain(string)) : nullptr) {}
ADMEvaluationString::~ADMEvaluationString() = default;
void ADMEvaluationString::appendDescription(std::string& out) const {
  if (!string_) {
    out += "nil";
    return;
  }
  out += '"';
  // Written without escaping. Strings read by the lexer end at the first quote, so they contain
  // none.
  ADMAppendUTF8(out, string_);
  out += '"';
}

// The number must not be null, as CFRetain does not accept null.
ADMEvaluationNumber::ADMEvaluationNumber(CFNumberRef number)
    : ADMEvaluationItemBase(kADMItemNumber), number_(static_cast<CFNumberRef>(CFRetain(number))) {}
ADMEvaluationNumber::~ADMEvaluationNumber() = default;
void ADMEvaluationNumber::appendDescription(std::string& out) const {
  // CFCopyDescription returns an owned string, which the owner releases.
  TRVCFOwner<CFStringRef> text(CFCopyDescription(number_));
  ADMAppendUTF8(out, text);
}

// The signs around this name and those of the next two classes are the ones the lexer reads:
// $name, [name] and @name.
void ADMEvaluationGlobalConstant::appendDescription(std::string& out) const {
  out += '$';
  ADMAppendUTF8(out, name());
}

void ADMEvaluationGlobalValue::appendDescription(std::string& out) const {
  out += '[';
  ADMAppendUTF8(out, name());
  out += ']';
}

void ADMEvaluationSelector::appendDescription(std::string& out) const {
  out += '@';
  ADMAppendUTF8(out, name());
}

// The array must not be null, and it is retained, not copied, so it must not be changed
// afterwards.
ADMEvaluationFeaturePath::ADMEvaluationFeaturePath(CFArrayRef components)
    : ADMEvaluationItemBase(kADMItemFeaturePath), components_(static_cast<CFArrayRef>(CFRetain(components))) {}
ADMEvaluationFeaturePath::~ADMEvaluationFeaturePath() = default;
void ADMEvaluationFeaturePath::appendDescription(std::string& out) const {
  out += '{';
  for (CFIndex i = 0; i < CFArrayGetCount(components_); ++i) {
    if (i) out += ' ';
    out += '"';
    // The cast relies on each component being a CFString, as those from the lexer's
    // copyIdentifiersPath() are.
    ADMAppendUTF8(out, static_cast<CFStringRef>(CFArrayGetValueAtIndex(components_, i)));
    out += '"';
  }
  out += '}';
}

void ADMEvaluationNonExecutable::appendDescription(std::string& out) const {
  out += type() == kADMItemOpenBracket ? "(" : type() == kADMItemCloseBracket ? ")" : "()";
}

void ADMEvaluationUnaryOperation::appendDescription(std::string& out) const {
  out += '(';
  out += OperatorName(type());
  AppendOperand(out, operand());
  out += ')';
}

// The underscore sets a procedure apart from an operator and matches its spelling in the source. A
// call whose operand slot is empty reads (_Name ?).
void ADMEvaluationProcedure::appendDescription(std::string& out) const {
  out += "(_";
  ADMAppendUTF8(out, procedureName());
  AppendOperand(out, operand());
  out += ')';
}

void ADMEvaluationBinaryOperation::appendDescription(std::string& out) const {
  out += '(';
  out += OperatorName(type());
  AppendOperand(out, leftOperand());
  AppendOperand(out, rightOperand());
  out += ')';
}

// A procedure written between two operands is shown in prefix form: "a" _Name "b" reads (_Name "a"
// "b").
void ADMEvaluationOperatorProcedure::appendDescription(std::string& out) const {
  out += "(_";
  ADMAppendUTF8(out, procedureName());
  AppendOperand(out, leftOperand());
  AppendOperand(out, rightOperand());
  out += ')';
}
