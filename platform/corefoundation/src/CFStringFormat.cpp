// Strings: printf-style formatting with "%@" for Core Foundation objects.
//
// Conversions: %d %i %u %o %x %X %c %C (UniChar) %s (UTF-8 text) %S (UniChar
// text) %p %e %E %f %F %g %G %a %A %@ %% with flags, width, precision (both
// may be "*"), the length modifiers hh h l ll q z t j L and positional
// arguments ("%2$@", "%1$*2$d"). Numbers are written in the C locale, so
// the decimal point is always '.'. %n is accepted and writes nothing.
// formatOptions is not used.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <type_traits>

using cfstring::Get;
using cfstring::IsDigit;

namespace {

enum class ArgType {
  kNone,
  kInt,
  kUInt,
  kLong,
  kULong,
  kLongLong,
  kULongLong,
  kSize,
  kPtrDiff,
  kIntMax,
  kUIntMax,
  kWInt,
  kDouble,
  kLongDouble,
  kPointer
};

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize, kPtrDiff, kIntMax, kLongDouble };

struct Arg {
  ArgType type = ArgType::kNone;
  bool fetched = false;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  long double ld = 0;
  const void* p = nullptr;
};

struct Spec {
  size_t begin = 0, end = 0;  // the spec's units in the format, for an unknown conversion
  std::string flags;
  int width = -1, width_arg = 0;
  int precision = -1, precision_arg = 0;
  bool has_precision = false;
  Length length = Length::kNone;
  UniChar conversion = 0;
  int arg = 0;  // 1-based; 0 when the conversion takes no argument
};

// Caps widths and precisions so that a formatted piece stays reasonable.
constexpr int kMaxField = 1 << 20;

int ReadNumber(const __CFUnits& f, size_t* i) {
  long long n = 0;
  while (*i < f.size() && IsDigit(f[*i])) {
    if (n < kMaxField) n = n * 10 + (f[*i] - '0');
    ++*i;
  }
  return static_cast<int>(n < kMaxField ? n : kMaxField);
}

// "n$" at *i: the position, moving past it; 0 when there is none.
int ReadPosition(const __CFUnits& f, size_t* i) {
  size_t j = *i;
  if (j >= f.size() || !IsDigit(f[j]) || f[j] == '0') return 0;
  int n = ReadNumber(f, &j);
  if (j < f.size() && f[j] == '$') {
    *i = j + 1;
    return n;
  }
  return 0;
}

// %e %E %f %F %g %G %a %A
bool IsFloatingConversion(UniChar c) { return c != 0 && c < 0x80 && std::strchr("eEfFgGaA", c) != nullptr; }

ArgType TypeOf(const Spec& s) {
  if (IsFloatingConversion(s.conversion))
    return s.length == Length::kLongDouble ? ArgType::kLongDouble : ArgType::kDouble;
  bool is_signed = s.conversion == 'd' || s.conversion == 'i';
  switch (s.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      switch (s.length) {
        case Length::kLong:
          return is_signed ? ArgType::kLong : ArgType::kULong;
        case Length::kLongLong:
        case Length::kLongDouble:
          return is_signed ? ArgType::kLongLong : ArgType::kULongLong;
        case Length::kSize:
          return ArgType::kSize;
        case Length::kPtrDiff:
          return ArgType::kPtrDiff;
        case Length::kIntMax:
          return is_signed ? ArgType::kIntMax : ArgType::kUIntMax;
        default:
          return is_signed ? ArgType::kInt : ArgType::kUInt;
      }
    case 'c':
      return s.length == Length::kLong ? ArgType::kWInt : ArgType::kInt;
    case 'C':
      return ArgType::kInt;
    case 's':
    case 'S':
    case 'p':
    case '@':
    case 'n':
      return ArgType::kPointer;
    default:
      return ArgType::kNone;
  }
}

// Reads one argument as T into the member that holds its kind of value.
template <class T>
void Read(Arg* a, va_list* ap) {
  T value = va_arg(*ap, T);
  if constexpr (std::is_pointer_v<T>)
    a->p = value;
  else if constexpr (std::is_same_v<T, long double>)
    a->ld = value;
  else if constexpr (std::is_floating_point_v<T>)
    a->d = value;
  else if constexpr (std::is_signed_v<T>)
    a->i = value;
  else
    a->u = value;
}

// The reader of each ArgType, in the enum's order; kNone reads nothing.
using Reader = void (*)(Arg*, va_list*);
constexpr Reader kReaders[] = {nullptr,
                               Read<int>,
                               Read<unsigned int>,
                               Read<long>,
                               Read<unsigned long>,
                               Read<long long>,
                               Read<unsigned long long>,
                               Read<size_t>,
                               Read<ptrdiff_t>,
                               Read<intmax_t>,
                               Read<uintmax_t>,
                               Read<wint_t>,
                               Read<double>,
                               Read<long double>,
                               Read<const void*>};
static_assert(std::size(kReaders) == static_cast<size_t>(ArgType::kPointer) + 1, "one reader per ArgType");

void Fetch(Arg* a, va_list* ap) {
  Reader read = kReaders[static_cast<size_t>(a->type)];
  if (!read) return;
  read(a, ap);
  a->fetched = true;
}

// The same bits whatever type the argument was read as.
long long SignedValue(const Arg& a) {
  return (a.type == ArgType::kInt || a.type == ArgType::kLong || a.type == ArgType::kLongLong ||
          a.type == ArgType::kPtrDiff || a.type == ArgType::kIntMax)
             ? a.i
             : static_cast<long long>(a.u);
}
unsigned long long UnsignedValue(const Arg& a) { return static_cast<unsigned long long>(SignedValue(a)); }

void AppendASCII(__CFUnits* out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    out->push_back(static_cast<UInt8>(text[i]));
}

// Runs snprintf with a one-value format (under the C locale set by the caller).
template <class T>
void AppendPrintf(__CFUnits* out, const std::string& format, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    AppendASCII(out, small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format.c_str(), value);
  AppendASCII(out, big.data(), static_cast<size_t>(n));
}

// Pads text to the width with blanks, on the right for the '-' flag.
void AppendPadded(__CFUnits* out, const Spec& s, const UniChar* text, size_t length) {
  size_t pad = s.width > 0 && static_cast<size_t>(s.width) > length ? static_cast<size_t>(s.width) - length : 0;
  bool left = s.flags.find('-') != std::string::npos;
  if (!left) out->insert(out->end(), pad, ' ');
  out->insert(out->end(), text, text + length);
  if (left) out->insert(out->end(), pad, ' ');
}

void AppendText(__CFUnits* out, const Spec& s, const __CFUnits& text) {
  size_t length = text.size();
  if (s.has_precision && static_cast<size_t>(s.precision) < length) length = static_cast<size_t>(s.precision);
  AppendPadded(out, s, text.data(), length);
}

// UTF-8 text of at most max_bytes bytes (precision counts bytes), never cut
// inside a character; text that is not UTF-8 reads as ISO Latin 1.
__CFUnits DecodeCText(const char* p, long max_bytes) {
  const size_t n = max_bytes < 0 ? std::strlen(p) : strnlen(p, static_cast<size_t>(max_bytes));
  __CFUnits units;
  if (cfstring::FromUTF8(p, n, &units)) return units;
  // A cut by the precision may have split the last character: drop its start.
  const bool cut = max_bytes >= 0 && p[n] != '\0';
  size_t whole = n;
  while (cut && whole > 0 && n - whole < 3 && (static_cast<unsigned char>(p[whole - 1]) & 0xC0) == 0x80)
    --whole;
  if (cut && whole > 0 && static_cast<unsigned char>(p[whole - 1]) >= 0xC0 &&
      cfstring::FromUTF8(p, whole - 1, &units) && cfstring::FromUTF8(p, std::strlen(p), nullptr))
    return units;
  return cfstring::FromUTF8OrLatin1(p, n);
}

// The value cut to the size its length modifier names, keeping its signedness,
// as printf would have read it.
template <class N, class T>
T As(T v) {
  return static_cast<T>(static_cast<std::conditional_t<std::is_signed_v<T>, N, std::make_unsigned_t<N>>>(v));
}
template <class T>
T Narrowed(T v, Length length) {
  switch (length) {
    case Length::kChar:
      return As<signed char>(v);
    case Length::kShort:
      return As<short>(v);
    case Length::kNone:
      return As<int>(v);
    case Length::kLong:
      return As<long>(v);
    case Length::kPtrDiff:
      return As<ptrdiff_t>(v);
    default:
      return v;
  }
}

std::string NumericFormat(const Spec& s, const char* length, char conversion) {
  std::string f = "%" + s.flags;
  if (s.width >= 0) f += std::to_string(s.width);
  if (s.has_precision) f += "." + std::to_string(s.precision);
  f += length;
  f += conversion;
  return f;
}

void FormatOne(__CFUnits* out, const Spec& s, const Arg& a) {
  static const __CFUnits kNull = {'(', 'n', 'u', 'l', 'l', ')'};
  if (IsFloatingConversion(s.conversion)) {
    if (a.type == ArgType::kLongDouble)
      AppendPrintf(out, NumericFormat(s, "L", static_cast<char>(s.conversion)), a.ld);
    else
      AppendPrintf(out, NumericFormat(s, "", static_cast<char>(s.conversion)), a.d);
    return;
  }
  switch (s.conversion) {
    case 'd':
    case 'i':
      AppendPrintf(out, NumericFormat(s, "ll", 'd'), Narrowed(SignedValue(a), s.length));
      return;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      AppendPrintf(out, NumericFormat(s, "ll", static_cast<char>(s.conversion)), Narrowed(UnsignedValue(a), s.length));
      return;
    case 'p': {
      char text[32];
      int n =
          std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p)));
      __CFUnits units;
      AppendASCII(&units, text, static_cast<size_t>(n));
      AppendPadded(out, s, units.data(), units.size());
      return;
    }
    case 'c': {
      __CFUnits units;
      if (a.type == ArgType::kWInt)
        cfstring::AppendCodePoint(static_cast<UTF32Char>(a.u), &units);
      else
        units.push_back(static_cast<UInt8>(SignedValue(a)));  // a byte, read as ISO Latin 1
      AppendPadded(out, s, units.data(), units.size());
      return;
    }
    case 'C': {
      UniChar u = static_cast<UniChar>(SignedValue(a));
      AppendPadded(out, s, &u, 1);
      return;
    }
    case 's': {
      if (a.p == nullptr) return AppendText(out, s, kNull);
      if (s.length == Length::kLong) {
        const wchar_t* w = static_cast<const wchar_t*>(a.p);
        __CFUnits units;
        for (size_t k = 0; w[k] != 0 && (!s.has_precision || k < static_cast<size_t>(s.precision)); ++k)
          cfstring::AppendCodePoint(static_cast<UTF32Char>(w[k]), &units);
        return AppendPadded(out, s, units.data(), units.size());
      }
      __CFUnits units = DecodeCText(static_cast<const char*>(a.p), s.has_precision ? s.precision : -1);
      return AppendPadded(out, s, units.data(), units.size());
    }
    case 'S': {
      if (a.p == nullptr) return AppendText(out, s, kNull);
      const UniChar* u = static_cast<const UniChar*>(a.p);
      size_t n = 0;
      while (u[n] != 0 && (!s.has_precision || n < static_cast<size_t>(s.precision)))
        ++n;
      return AppendPadded(out, s, u, n);
    }
    case '@': {
      if (a.p == nullptr) return AppendText(out, s, kNull);
      if (const __CFString* str = Get(static_cast<CFStringRef>(a.p))) return AppendText(out, s, str->units);
      CFStringRef description = CFCopyDescription(a.p);
      if (const __CFString* d = Get(description)) AppendText(out, s, d->units);
      if (description != nullptr) CFRelease(description);
      return;
    }
    case 'n':
      return;  // accepted, nothing is written through the pointer
    default:
      return;
  }
}

// Switches the calling thread to the C locale for the guard's lifetime.
class CLocaleScope {
 public:
  CLocaleScope() {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale != nullptr) previous_ = uselocale(c_locale);
  }
  ~CLocaleScope() {
    if (previous_ != nullptr) uselocale(previous_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_ = nullptr;
};

// The length modifiers: the letter once, and twice where that means more ("hh", "ll").
struct LengthModifier {
  char letter;
  Length once;
  Length twice;
};
constexpr LengthModifier kLengthModifiers[] = {
    {'h', Length::kShort, Length::kChar},      {'l', Length::kLong, Length::kLongLong},
    {'q', Length::kLongLong, Length::kNone},   {'z', Length::kSize, Length::kNone},
    {'t', Length::kPtrDiff, Length::kNone},    {'j', Length::kIntMax, Length::kNone},
    {'L', Length::kLongDouble, Length::kNone},
};

bool ParseSpec(const __CFUnits& f, size_t* pos, int* next_arg, Spec* s) {
  size_t i = *pos + 1;  // past '%'
  const int first_arg = *next_arg;
  s->begin = *pos;
  s->arg = ReadPosition(f, &i);
  while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0' || f[i] == '\'')) {
    if (s->flags.find(static_cast<char>(f[i])) == std::string::npos) s->flags += static_cast<char>(f[i]);
    ++i;
  }
  if (i < f.size() && f[i] == '*') {
    ++i;
    s->width_arg = ReadPosition(f, &i);
    if (s->width_arg == 0) s->width_arg = (*next_arg)++;
  } else if (i < f.size() && IsDigit(f[i])) {
    s->width = ReadNumber(f, &i);
  }
  if (i < f.size() && f[i] == '.') {
    ++i;
    s->has_precision = true;
    if (i < f.size() && f[i] == '*') {
      ++i;
      s->precision_arg = ReadPosition(f, &i);
      if (s->precision_arg == 0) s->precision_arg = (*next_arg)++;
    } else {
      s->precision = ReadNumber(f, &i);
    }
  }
  for (const LengthModifier& m : kLengthModifiers) {
    if (i < f.size() && f[i] == m.letter) {
      ++i;
      s->length = m.once;
      if (m.twice != Length::kNone && i < f.size() && f[i] == m.letter) ++i, s->length = m.twice;
      break;
    }
  }
  if (i >= f.size()) return false;
  s->conversion = f[i];
  s->end = i + 1;
  *pos = i + 1;
  if (s->conversion == '%' || TypeOf(*s) == ArgType::kNone) {
    // Takes no argument, not even for a '*' width or precision.
    s->arg = s->width_arg = s->precision_arg = 0;
    *next_arg = first_arg;
  } else if (s->arg == 0) {
    s->arg = (*next_arg)++;
  }
  return true;
}

void Format(__CFUnits* out, const __CFUnits& f, va_list arguments) {
  CLocaleScope c_locale;
  // First pass: the specs and the type of every argument they use.
  std::vector<Spec> specs;
  std::vector<Arg> args(1);
  int next_arg = 1;
  auto need = [&args](int index, ArgType type) {
    if (index <= 0 || index > 4096) return;
    if (static_cast<size_t>(index) >= args.size()) args.resize(static_cast<size_t>(index) + 1);
    if (args[static_cast<size_t>(index)].type == ArgType::kNone) args[static_cast<size_t>(index)].type = type;
  };
  for (size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      ++i;
      continue;
    }
    Spec s;
    if (!ParseSpec(f, &i, &next_arg, &s)) break;
    need(s.width_arg, ArgType::kInt);
    need(s.precision_arg, ArgType::kInt);
    need(s.arg, TypeOf(s));
    specs.push_back(s);
  }
  // Arguments are read in order; a position that no spec uses has no known
  // type, so reading stops before it.
  va_list ap;
  va_copy(ap, arguments);
  for (size_t k = 1; k < args.size() && args[k].type != ArgType::kNone; ++k)
    Fetch(&args[k], &ap);
  va_end(ap);

  // Second pass: the text.
  size_t literal = 0;
  for (Spec s : specs) {
    out->insert(out->end(), f.begin() + static_cast<long>(literal), f.begin() + static_cast<long>(s.begin));
    literal = s.end;
    if (s.conversion == '%') {
      out->push_back('%');
      continue;
    }
    if (TypeOf(s) == ArgType::kNone) {  // unknown conversion: kept as written
      out->insert(out->end(), f.begin() + static_cast<long>(s.begin), f.begin() + static_cast<long>(s.end));
      continue;
    }
    auto value = [&args](int index) -> const Arg* {
      return index > 0 && static_cast<size_t>(index) < args.size() && args[static_cast<size_t>(index)].fetched
                 ? &args[static_cast<size_t>(index)]
                 : nullptr;
    };
    if (s.width_arg) {
      const Arg* w = value(s.width_arg);
      long long width = w ? SignedValue(*w) : 0;
      if (width < 0) {
        if (s.flags.find('-') == std::string::npos) s.flags += '-';
        width = -width;
      }
      s.width = static_cast<int>(width < kMaxField ? width : kMaxField);
    }
    if (s.precision_arg) {
      const Arg* p = value(s.precision_arg);
      long long precision = p ? SignedValue(*p) : -1;
      if (precision < 0) {
        s.has_precision = false;  // a negative precision counts as none
        s.precision = -1;
      } else {
        s.precision = static_cast<int>(precision < kMaxField ? precision : kMaxField);
      }
    }
    if (const Arg* a = value(s.arg)) FormatOne(out, s, *a);
  }
  out->insert(out->end(), f.begin() + static_cast<long>(literal), f.end());
}

}  // namespace

extern "C" {

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFTypeRef formatOptions, CFStringRef format,
                                                 va_list arguments) {
  const __CFString* f = Get(format);
  if (f == nullptr) return nullptr;
  __CFUnits units;
  Format(&units, f->units, arguments);
  return cfstring::NewString(false, std::move(units));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFTypeRef formatOptions, CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, ap);
  va_end(ap);
  return result;
}

void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFTypeRef formatOptions, CFStringRef format,
                                      va_list arguments) {
  __CFString* s = cfstring::GetMutable(theString);
  const __CFString* f = Get(format);
  if (s == nullptr || f == nullptr) return;
  __CFUnits units;
  Format(&units, f->units, arguments);
  s->units.insert(s->units.end(), units.begin(), units.end());
}

void CFStringAppendFormat(CFMutableStringRef theString, CFTypeRef formatOptions, CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringAppendFormatAndArguments(theString, formatOptions, format, ap);
  va_end(ap);
}

}  // extern "C"
