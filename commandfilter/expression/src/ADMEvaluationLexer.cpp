/*
 * Cuts the text of an expression into evaluation items, one for each nextItem() call. The first
 * character picks the kind of token, and a read or copy method then consumes the rest; all of them
 * share position_ and must leave it where the next token can start. The type of the last item is
 * remembered as well, because it decides how a procedure name is read. Unknown characters and
 * words, malformed numbers and unclosed strings are reported to the context and also give null, so
 * null alone does not prove that the text is finished.
 */
#include <commandfilter/ADMEvaluationLexer.h>

#include <commandfilter/ADMEvaluationContext.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <climits>
#include <cstdint>

namespace {

// No character test below accepts zero, so loops that run on nextChar() stop at the end of the
// text without a bounds check of their own.
constexpr UniChar kEnd = 0;

bool IsWhite(UniChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(UniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(UniChar c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsIdentifier(UniChar c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsSelector(UniChar c) { return IsIdentifier(c) || c == ':'; }

// The character must already have passed IsDigit() or IsHexDigit(); anything else would fall
// through to the A to F case.
int DigitValue(UniChar c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

struct WordOperator {
  const char* word;
  int32_t type;
};

// Words are stored in lower case because readOperator() folds its input to that. "then" and "else"
// are plain synonyms of "and" and "or", so a then b else c gives the same operators as a & b | c.
constexpr WordOperator kWordOperators[] = {
    {"or", kADMItemOr},         {"else", kADMItemOr},           {"and", kADMItemAnd},       {"then", kADMItemAnd},
    {"eq", kADMItemEqual},      {"ne", kADMItemNotEqual},       {"lt", kADMItemLess},       {"le", kADMItemLessOrEqual},
    {"gt", kADMItemGreater},    {"ge", kADMItemGreaterOrEqual}, {"bitand", kADMItemBitAnd}, {"bitor", kADMItemBitOr},
    {"bitxor", kADMItemBitXor}, {"not", kADMItemNot},
};

ADMEvaluationItemPtr OperatorItem(int32_t type) {
  if (type == kADMItemNot) return std::make_unique<ADMEvaluationUnaryOperation>(type);
  return std::make_unique<ADMEvaluationBinaryOperation>(type);
}

}  // namespace

// The UTF-16 units are copied, so the expression string is not needed after construction. A null
// string leaves the text empty, and the first nextItem() returns null.
ADMEvaluationLexer::ADMEvaluationLexer(CFStringRef expressionString, ADMEvaluationContext& context)
    : context_(context) {
  if (expressionString) {
    text_.resize(static_cast<size_t>(CFStringGetLength(expressionString)));
    CFStringGetCharacters(expressionString, CFRangeMake(0, static_cast<CFIndex>(text_.size())),
                          reinterpret_cast<UniChar*>(text_.data()));
  }
}

UniChar ADMEvaluationLexer::nextChar() {
  if (position_ < text_.size()) return text_[position_++];
  // Reading the end moves the position once to size + 1. That state tells putCharBack() that no
  // character was taken: after the last character the position is size and can step back, after
  // the end it stays.
  if (position_ == text_.size()) ++position_;
  return kEnd;
}

void ADMEvaluationLexer::putCharBack() {
  if (position_ > 0 && position_ <= text_.size()) --position_;
}

void ADMEvaluationLexer::skipWhitespaces() {
  while (position_ < text_.size() && IsWhite(text_[position_]))
    ++position_;
}

// White space after a token is swallowed; any other character is put back, since it starts the
// next token.
void ADMEvaluationLexer::endToken(UniChar c) {
  if (!IsWhite(c)) putCharBack();
}

CFStringRef ADMEvaluationLexer::copyRange(size_t start, size_t end) const {
  return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text_.data() + start),
                                      static_cast<CFIndex>(end - start));
}

ADMEvaluationItemPtr ADMEvaluationLexer::nextItem() {
  skipWhitespaces();
  UniChar c = nextChar();
  ADMEvaluationItemPtr item;
  switch (c) {
    case kEnd:
      return nullptr;
    case '!': {
      // White space may stand between the two signs, so "! =" is also read as "not equal".
      skipWhitespaces();
      UniChar next = nextChar();
      if (next == '=') {
        item = OperatorItem(kADMItemNotEqual);
      } else {
        // The character belongs to the next item; at the end of the text this does nothing.
        putCharBack();
        item = OperatorItem(kADMItemNot);
      }
      break;
    }
    case '"':
      item = readString();
      break;
    case '$': {
      TRVCFOwner<CFStringRef> name(copyWhile(IsIdentifier));
      item = std::make_unique<ADMEvaluationGlobalConstant>(name);
      break;
    }
    case '&':
      item = OperatorItem(kADMItemAnd);
      break;
    case '(':
      item = std::make_unique<ADMEvaluationNonExecutable>(kADMItemOpenBracket);
      break;
    case ')':
      item = std::make_unique<ADMEvaluationNonExecutable>(kADMItemCloseBracket);
      break;
    case '+':
      item = OperatorItem(kADMItemConcat);
      break;
    case ',':
      item = OperatorItem(kADMItemList);
      break;
    case '=':
      item = OperatorItem(kADMItemEqual);
      break;
    case '|':
      item = OperatorItem(kADMItemOr);
      break;
    case '~':
      item = OperatorItem(kADMItemConcatIfNotNil);
      break;
    case '@': {
      TRVCFOwner<CFStringRef> name(copyWhile(IsSelector));
      item = std::make_unique<ADMEvaluationSelector>(name);
      break;
    }
    case '[': {
      TRVCFOwner<CFStringRef> name(copyGlobalName());
      item = std::make_unique<ADMEvaluationGlobalValue>(name);
      break;
    }
    case '_': {
      TRVCFOwner<CFStringRef> name(copyWhile(IsIdentifier));
      // After an operand or a closing bracket the name joins two operands, as in "a" _In "b";
      // elsewhere it is a call, as in _In("a", "b"). The comparison relies on operand types being
      // numbered up to kADMItemLastOperand.
      bool infix = previousType_ <= kADMItemLastOperand || previousType_ == kADMItemCloseBracket;
      if (infix)
        item = std::make_unique<ADMEvaluationOperatorProcedure>(name);
      else
        item = std::make_unique<ADMEvaluationProcedure>(name);
      break;
    }
    case '{': {
      TRVCFOwner<CFArrayRef> path(copyIdentifiersPath());
      if (path) item = std::make_unique<ADMEvaluationFeaturePath>(path);
      break;
    }
    default:
      // A minus sign starts a number and is no operator, so 5 -2 gives two number items in a row.
      if (IsDigit(c) || c == '-') {
        putCharBack();
        item = readNumber();
      } else if (IsLetter(c)) {
        putCharBack();
        item = readOperator();
      } else {
        // The position is already past the character, so the message counts from 1: a bad first
        // character is reported at 1.
        context_.report(ADMEvaluationError::kLexical, CFSTR("Incorrect token %C at %d"), static_cast<unsigned>(c),
                        static_cast<int>(position_));
      }
      break;
  }
  // Only an item that was read counts; after a failed token the type of the item before it is
  // kept.
  if (item) previousType_ = item->type();
  return item;
}

// There are no escapes: the string runs to the next quote and may span lines.
ADMEvaluationItemPtr ADMEvaluationLexer::readString() {
  size_t start = position_;
  while (position_ < text_.size() && text_[position_] != '"')
    ++position_;
  if (position_ >= text_.size()) {
    // Moves past the end, so the next call to nextItem() finds the text finished.
    position_ = text_.size() + 1;
    context_.report(ADMEvaluationError::kLexical, CFSTR("String parsing error at %d"), static_cast<int>(position_));
    return nullptr;
  }
  TRVCFOwner<CFStringRef> string(copyRange(start, position_));
  ++position_;  // the closing quote
  return std::make_unique<ADMEvaluationString>(string);
}

ADMEvaluationItemPtr ADMEvaluationLexer::readNumber() {
  UniChar c = nextChar();
  bool negative = c == '-';
  if (!negative) putCharBack();
  int base = 10;
  // Only a lower-case "x" starts a hexadecimal number, and the sign comes before it: -0x1F is -31.
  if (position_ + 1 < text_.size() && text_[position_] == '0' && text_[position_ + 1] == 'x') {
    base = 16;
    position_ += 2;
  }
  // The run saturates at the 32-bit limits; digits past that only count.
  int64_t value = 0;
  size_t digits = 0;
  for (;;) {
    c = nextChar();
    if (base == 16 ? !IsHexDigit(c) : !IsDigit(c)) break;
    ++digits;
    value = value * base + DigitValue(c);
    // Capping at 2147483648 keeps the next multiplication by 10 or 16 far from the 64-bit limit,
    // however many digits follow.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  // A sign or a "0x" with no digit after it is an error, and the character that was found in place
  // of a digit is the one reported.
  if (digits == 0) {
    context_.report(ADMEvaluationError::kLexical, CFSTR("Incorrect token %C at %d"), static_cast<unsigned>(c),
                    static_cast<int>(position_));
    return nullptr;
  }
  endToken(c);
  // Converted as a signed 32-bit integer first, then negated.
  int32_t number = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
  // The value was cut to 2147483647 before this, so the negation cannot overflow; the text
  // -2147483648 therefore gives -2147483647.
  if (negative) number = -number;
  TRVCFOwner<CFNumberRef> object(CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  return std::make_unique<ADMEvaluationNumber>(object);
}

ADMEvaluationItemPtr ADMEvaluationLexer::readOperator() {
  size_t start = position_;
  UniChar c;
  // The word ends at the first character that is no letter, digits included: and1 is the word
  // "and" followed by the number 1.
  while (IsLetter(c = nextChar())) {
  }
  size_t end = c == kEnd ? text_.size() : position_ - 1;
  endToken(c);
  std::string word;
  // Setting bit 0x20 turns an ASCII capital into its small letter, 'A' (0x41) into 'a' (0x61), and
  // leaves small letters alone. This holds because the range contains letters only.
  for (size_t i = start; i < end; ++i)
    word += static_cast<char>(text_[i] | 0x20);
  // The whole word must match, so "order" is not taken for "or" but reported.
  for (const WordOperator& op : kWordOperators)
    if (word == op.word) return OperatorItem(op.type);
  context_.report(ADMEvaluationError::kLexical, CFSTR("Incorrect operator at %d"), static_cast<int>(position_));
  return nullptr;
}

// Copies the run of accepted characters, which may be empty: a "$" followed by "+" gives an empty
// name and leaves the "+" for the next item. The caller owns the string.
CFStringRef ADMEvaluationLexer::copyWhile(bool (*accept)(UniChar)) {
  size_t start = position_;
  UniChar c;
  while (accept(c = nextChar())) {
  }
  size_t end = c == kEnd ? text_.size() : position_ - 1;
  endToken(c);
  return copyRange(start, end);
}

// The name is taken as written, spaces included. Without a closing bracket it runs to the end of
// the text, unlike the parts in copyIdentifiersPath(), which give null then.
CFStringRef ADMEvaluationLexer::copyGlobalName() {
  size_t start = position_;
  while (position_ < text_.size() && text_[position_] != ']')
    ++position_;
  CFStringRef name = copyRange(start, position_);
  if (position_ < text_.size()) ++position_;  // the "]"
  return name;
}

// Reads {first}, an optional [identifier] and an optional dotted tail. The identifier is written
// second but stored last: {disk}[0].size.free gives "disk", "size", "free", "0". The caller owns
// the array.
CFArrayRef ADMEvaluationLexer::copyIdentifiersPath() {
  // Trimmed text up to `close`, consumed; null when the text ends first.
  auto readUpTo = [this](UniChar close) -> CFStringRef {
    size_t start = position_;
    while (position_ < text_.size() && text_[position_] != close)
      ++position_;
    if (position_ >= text_.size()) return nullptr;
    size_t end = position_++;
    while (start < end && IsWhite(text_[start]))
      ++start;
    while (end > start && IsWhite(text_[end - 1]))
      --end;
    return copyRange(start, end);
  };
  TRVCFOwner<CFStringRef> first(readUpTo('}'));
  if (!first) return nullptr;
  TRVCFOwner<CFStringRef> identifier;
  UniChar c = nextChar();
  if (c == '[') {
    *identifier.out() = readUpTo(']');
    if (!identifier) return nullptr;
    c = nextChar();
  }
  CFMutableArrayRef components = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFArrayAppendValue(components, first);
  // The tail must follow directly; after a space, or another character, the path ends with what
  // has been read.
  if (c == '.') {
    size_t start = position_;
    while (position_ < text_.size() && (IsIdentifier(text_[position_]) || text_[position_] == '.'))
      ++position_;
    size_t piece = start;
    // The index runs one step past the tail so that its last piece is closed too. The test of
    // start skips the loop when nothing follows the dot; two dots in a row, as in a..b, give an
    // empty component between "a" and "b".
    for (size_t i = start; start < position_ && i <= position_; ++i) {
      if (i == position_ || text_[i] == '.') {
        TRVCFOwner<CFStringRef> component(copyRange(piece, i));
        CFArrayAppendValue(components, component);
        piece = i + 1;
      }
    }
  } else {
    endToken(c);
  }
  if (identifier) CFArrayAppendValue(components, identifier);
  return components;
}
