// Reader of ".strings" text: "key" = "value"; entries with C comments.
#include "CFPropertyListPrivate.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFCollectionPrivate.h"
#include "CFRuntime.h"

#include <string>
#include <vector>

namespace {

// The text as UTF-16 units; false when the bytes are not valid text. The
// units are written into storage sized for the most the bytes can give
// (one unit per byte of UTF-8, one per two bytes of UTF-16), then trimmed.
bool Decode(const UInt8* b, size_t n, std::u16string* out) {
  if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    const bool big = b[0] == 0xFE;
    if (n % 2 != 0) return false;
    out->resize(n / 2 - 1);
    char16_t* u = out->data();
    for (size_t k = 2; k < n; k += 2)
      *u++ = big ? char16_t(b[k] << 8 | b[k + 1]) : char16_t(b[k + 1] << 8 | b[k]);
    return true;
  }
  size_t k = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
  out->resize(n - k);
  char16_t* const first = out->data();
  char16_t* u = first;
  while (k < n) {
    uint32_t c = b[k];
    if (c < 0x80) {
      *u++ = char16_t(c);
      ++k;
      continue;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || k + extra >= n) return false;
    c &= 0x3F >> extra;
    for (int e = 1; e <= extra; ++e) {
      if ((b[k + e] & 0xC0) != 0x80) return false;
      c = c << 6 | (b[k + e] & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    k += 1 + extra;
    if (c >= 0x10000) {
      c -= 0x10000;
      *u++ = char16_t(0xD800 + (c >> 10));
      *u++ = char16_t(0xDC00 + (c & 0x3FF));
    } else {
      *u++ = char16_t(c);
    }
  }
  out->resize(static_cast<size_t>(u - first));
  return true;
}

class Parser {
 public:
  explicit Parser(const std::u16string& text) : t_(text) {}

  // Fills the dictionary; false and a reason on malformed text.
  bool Parse(CFMutableDictionaryRef dict) {
    for (;;) {
      if (!SkipSpace()) return false;
      if (p_ >= t_.size()) return true;
      TRVCFOwner<CFStringRef> k(Token()), v;
      if (k.get() == nullptr) return false;
      if (!SkipSpace()) return false;
      if (p_ < t_.size() && t_[p_] == u'=') {
        ++p_;
        if (!SkipSpace()) return false;
        *v.out() = Token();
        if (v.get() == nullptr) return false;
        if (!SkipSpace()) return false;
      } else {
        *v.out() = static_cast<CFStringRef>(CFRetain(k));  // "key"; alone maps the key to itself
      }
      if (p_ >= t_.size() || t_[p_] != u';') return Fail("missing ';'");
      ++p_;
      __CFDictionarySetValueTaking(dict, k, v.release());
    }
  }

  std::string reason() const { return reason_ + " at line " + std::to_string(Line()); }

 private:
  static bool Unquoted(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
           c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
  }
  static int Hex(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }
  // The control character a backslash and `e` stand for ("\n" a line
  // feed); 0 for the other escapes.
  static char16_t ControlEscape(char16_t e) {
    static constexpr char16_t kControls[][2] = {{u'n', u'\n'}, {u't', u'\t'}, {u'r', u'\r'}, {u'a', u'\a'},
                                                {u'b', u'\b'}, {u'f', u'\f'}, {u'v', u'\v'}};
    for (const auto& control : kControls)
      if (control[0] == e) return control[1];
    return 0;
  }

  bool Fail(const char* why) {
    reason_ = why;
    return false;
  }
  size_t Line() const {
    size_t line = 1;
    for (size_t k = 0; k < p_ && k < t_.size(); ++k)
      if (t_[k] == u'\n') ++line;
    return line;
  }
  // A new string of the units [begin, end) of the text.
  CFStringRef Make(size_t begin, size_t end) {
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(t_.data() + begin),
                                        static_cast<CFIndex>(end - begin));
  }
  CFStringRef Make(const std::u16string& s) {
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(s.data()),
                                        static_cast<CFIndex>(s.size()));
  }

  // Skips white space and comments; false on an unterminated comment.
  bool SkipSpace() {
    while (p_ < t_.size()) {
      char16_t c = t_[p_];
      if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF || c == u'\f' || c == u'\v') {
        ++p_;
      } else if (c == u'/' && p_ + 1 < t_.size() && t_[p_ + 1] == u'/') {
        while (p_ < t_.size() && t_[p_] != u'\n')
          ++p_;
      } else if (c == u'/' && p_ + 1 < t_.size() && t_[p_ + 1] == u'*') {
        size_t end = t_.find(u"*/", p_ + 2);
        if (end == std::u16string::npos) return Fail("unterminated comment");
        p_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // The next token as a new string; null and a reason when there is none.
  // A quoted token without escapes (most of them) is made straight from the
  // text; the others are unescaped into a buffer reused from token to token.
  CFStringRef Token() {
    CFStringRef made = nullptr;
    if (p_ >= t_.size()) {
      Fail("unexpected end of text");
    } else if (t_[p_] != u'"') {
      size_t start = p_;
      while (p_ < t_.size() && Unquoted(t_[p_]))
        ++p_;
      if (p_ == start) {
        Fail("unexpected character");
        return nullptr;
      }
      made = Make(start, p_);
    } else {
      size_t start = p_ + 1, end = start;
      while (end < t_.size() && t_[end] != u'"' && t_[end] != u'\\')
        ++end;
      if (end < t_.size() && t_[end] == u'"') {
        p_ = end + 1;
        made = Make(start, end);
      } else {
        buffer_.clear();
        if (!Unescape(&buffer_)) return nullptr;
        made = Make(buffer_);
      }
    }
    if (made == nullptr && reason_.empty()) Fail("out of memory");
    return made;
  }

  // Reads the quoted token at the position, with its escapes, into `out`.
  bool Unescape(std::u16string* out) {
    ++p_;
    while (p_ < t_.size() && t_[p_] != u'"') {
      char16_t c = t_[p_++];
      if (c != u'\\') {
        out->push_back(c);
        continue;
      }
      if (p_ >= t_.size()) break;
      char16_t e = t_[p_++];
      if (char16_t const control = ControlEscape(e)) {
        out->push_back(control);
      } else if (e == u'U' || e == u'u') {
        // Up to four hexadecimal digits: one UTF-16 unit.
        char16_t unit = 0;
        int digits = 0;
        while (digits < 4 && p_ < t_.size() && Hex(t_[p_]) >= 0)
          unit = char16_t(unit << 4 | Hex(t_[p_++])), ++digits;
        if (digits == 0) return Fail("\\U without hexadecimal digits");
        out->push_back(unit);
      } else if (e >= u'0' && e <= u'7') {
        // Up to three octal digits.
        unsigned v = e - u'0';
        for (int d = 1; d < 3 && p_ < t_.size() && t_[p_] >= u'0' && t_[p_] <= u'7'; ++d)
          v = v * 8 + (t_[p_++] - u'0');
        out->push_back(char16_t(v & 0xFF));
      } else {
        out->push_back(e);  // \" \\ \' and any other character stand for themselves
      }
    }
    if (p_ >= t_.size()) return Fail("unterminated string");
    ++p_;
    return true;
  }

  const std::u16string& t_;
  size_t p_ = 0;
  std::u16string buffer_;
  std::string reason_;
};

}  // namespace

CFDictionaryRef __CFStringsFileRead(const UInt8* bytes, size_t length, CFOptionFlags options, std::string* reason) {
  std::u16string text;
  if (!Decode(bytes, length, &text)) {
    *reason = "text is neither UTF-8 nor UTF-16 with a byte-order mark";
    return nullptr;
  }
  TRVCFOwner<CFMutableDictionaryRef> dict(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Parser parser(text);
  if (!parser.Parse(dict)) {
    *reason = parser.reason();
    return nullptr;
  }
  if (options == kCFPropertyListMutableContainersAndLeaves) {
    // Values become mutable strings.
    const CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex k = 0; k < n; ++k) {
      TRVCFOwner<CFMutableStringRef> m(CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(values[k])));
      CFDictionarySetValue(dict, keys[k], m);
    }
  }
  if (options != kCFPropertyListImmutable) return dict.release();
  return CFDictionaryCreateCopy(nullptr, dict);
}
