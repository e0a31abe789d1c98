// URLs: parsing (RFC 3986), resolution against a base, and the parts.
#include <CoreFoundation/CFURL.h>

#include "CFURLInternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool ValidScheme(const std::string& s) {
  // The cast to unsigned char is needed because the ctype functions are undefined for negative
  // values other than EOF.
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// RFC 3986 5.2.4.
std::string RemoveDotSegments(std::string in) {
  // Moves the path from `in` to `out` one segment at a time, with `out` serving as a stack that
  // ".." pops. For "/a/b/../c", `out` grows to "/a/b", drops back to "/a" and ends as "/a/c".
  std::string out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      in.replace(0, 3, "/");
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? std::string("/") : in.replace(0, 4, "/");
      // Drops the last segment together with its slash. When `out` is already empty it stays so,
      // and ".." cannot climb above the root: "/../a" gives "/a".
      std::string::size_type slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // The search skips a leading slash, so a segment moves with the slash before it and stops
      // short of the next one.
      std::string::size_type next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out.append(in, 0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// Puts a relative path in place of the last segment of the base path: "/a/b" and "c" give "/a/c".
// A base with an authority but no path counts as having the path "/".
std::string Merge(const __CFURLParts& base, const std::string& ref) {
  if (base.hasAuthority && base.path.empty()) return "/" + ref;
  std::string::size_type slash = base.path.rfind('/');
  return slash == std::string::npos ? ref : base.path.substr(0, slash + 1) + ref;
}

// Splits "user:password@host:port".
struct Authority {
  // The flags tell a part that is absent from one that is present but empty: "host:" has a port,
  // and its text is empty.
  std::string user, password, host, port;
  bool hasUser = false, hasPassword = false, hasPort = false;
};

Authority SplitAuthority(const std::string& a) {
  Authority r;
  std::string hostport = a;
  std::string::size_type at = a.rfind('@');
  if (at != std::string::npos) {
    std::string info = a.substr(0, at);
    hostport = a.substr(at + 1);
    // The first colon ends the user name, so later ones belong to the password: "a:b:c" is user
    // "a" with password "b:c".
    std::string::size_type colon = info.find(':');
    r.hasUser = true;
    r.user = info.substr(0, colon);
    if (colon != std::string::npos) {
      r.hasPassword = true;
      r.password = info.substr(colon + 1);
    }
  }
  std::string::size_type portColon = std::string::npos;
  // Colons inside a bracketed IPv6 address do not start a port; only one right after the bracket
  // does. "[::1]:80" splits into host "[::1]", brackets kept, and port "80".
  if (!hostport.empty() && hostport[0] == '[') {
    std::string::size_type close = hostport.find(']');
    if (close != std::string::npos && close + 1 < hostport.size() && hostport[close + 1] == ':') {
      portColon = close + 1;
    }
  } else {
    portColon = hostport.rfind(':');
  }
  r.host = hostport.substr(0, portColon);
  if (portColon != std::string::npos) {
    r.hasPort = true;
    r.port = hostport.substr(portColon + 1);
  }
  return r;
}

// Only the port is checked here. It may be empty, as in "host:", and otherwise must be at most
// five digits with a value up to 65535; the size test comes first, so atol sees only short
// numbers.
bool ValidAuthority(const std::string& a) {
  Authority r = SplitAuthority(a);
  if (!r.hasPort) return true;
  for (char c : r.port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return r.port.size() <= 5 && (r.port.empty() || std::atol(r.port.c_str()) <= 65535);
}

// Null when an escape is malformed or stands for a zero byte, as __CFURLUnescape refuses both.
CFStringRef CopyUnescaped(const std::string& escaped) {
  std::string plain;
  if (!__CFURLUnescape(escaped, plain)) return nullptr;
  return __CFStringCreateFromUTF8(plain);
}

const __CFURL* Checked(CFURLRef url) { return __CFURLCast(url); }

// The parts of a URL's absolute authority; false for what is no URL and for
// a URL without an authority.
bool AbsoluteAuthority(CFURLRef url, Authority* out) {
  const __CFURL* u = Checked(url);
  if (!u) return false;
  // Taken from the resolved parts, so a relative URL answers with the authority of its base.
  __CFURLParts p = __CFURLAbsoluteParts(u);
  if (!p.hasAuthority) return false;
  *out = SplitAuthority(p.authority);
  return true;
}

}  // namespace

bool __CFURLIsLegalCharacter(UniChar c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case '%':
      return true;
    default:
      return false;
  }
}

std::string __CFURLParts::Text() const {
  std::string t;
  if (hasScheme) t += scheme + ":";
  if (hasAuthority) t += "//" + authority;
  t += path;
  if (hasQuery) t += "?" + query;
  if (hasFragment) t += "#" + fragment;
  return t;
}

// Retains the base until the destructor. `string` is made from the member `text`, as `t` has been
// moved from by then; members are initialised in declaration order, so `text` must stay declared
// before `string`.
__CFURL::__CFURL(std::string t, const __CFURLParts& p, CFURLRef b)
    : __CFObject(kCFTypeIDURL),
      text(std::move(t)),
      parts(p),
      base(b ? static_cast<CFURLRef>(CFRetain(b)) : nullptr),
      string(__CFStringCreateFromUTF8(text)) {}

__CFURL::~__CFURL() {
  if (base) CFRelease(base);
  if (string) CFRelease(string);
}

bool __CFURL::Equal(const __CFObject* other) const {
  const __CFURL* o = static_cast<const __CFURL*>(other);
  return text == o->text && CFEqual(base, o->base);
}

// The base is left out: equal URLs have equal text and so equal hashes, and URLs that differ only
// in their base merely collide.
CFHashCode __CFURL::Hash() const { return std::hash<std::string>()(text); }

std::string __CFURL::Describe() const {
  if (!base) return text;
  return text + " -- " + static_cast<const __CFURL*>(__CFObj(base))->Describe();
}

// Cuts the parts off in an order that matters: scheme, fragment, query, authority, and the rest is
// the path. `parts` is meaningful only when the answer is true, since a late failure leaves it
// partly filled.
bool __CFURLParse(const std::string& text, __CFURLParts& parts) {
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (!__CFURLIsLegalCharacter(static_cast<unsigned char>(text[i]))) return false;
    if (text[i] == '%' && (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2]))) return false;
  }
  parts = __CFURLParts();
  std::string rest = text;
  std::string::size_type colon = rest.find(':');
  std::string::size_type stop = rest.find_first_of("/?#");
  // A colon ends a scheme only when it comes before any "/", "?" or "#"; in "a/b:c" it is part of
  // the path.
  if (colon != std::string::npos && (stop == std::string::npos || colon < stop)) {
    parts.scheme = rest.substr(0, colon);
    if (!ValidScheme(parts.scheme)) return false;
    parts.hasScheme = true;
    rest.erase(0, colon + 1);
  }
  // The fragment goes before the query because it may itself hold a "?": "a#b?c" has the fragment
  // "b?c" and no query.
  std::string::size_type hash = rest.find('#');
  if (hash != std::string::npos) {
    parts.hasFragment = true;
    parts.fragment = rest.substr(hash + 1);
    rest.erase(hash);
  }
  std::string::size_type question = rest.find('?');
  if (question != std::string::npos) {
    parts.hasQuery = true;
    parts.query = rest.substr(question + 1);
    rest.erase(question);
  }
  if (rest.compare(0, 2, "//") == 0) {
    std::string::size_type slash = rest.find('/', 2);
    if (slash == std::string::npos) slash = rest.size();
    parts.hasAuthority = true;
    parts.authority = rest.substr(2, slash - 2);
    if (!ValidAuthority(parts.authority)) return false;
    rest.erase(0, slash);
  }
  parts.path = rest;
  return true;
}

CFURLRef __CFURLCreate(const std::string& text, CFURLRef base) {
  __CFURLParts parts;
  if (!__CFURLParse(text, parts)) return nullptr;
  // Empty text is a valid reference only when there is a base for it to refer to.
  if (text.empty() && !base) return nullptr;
  // A text with a scheme is absolute: the base plays no part.
  if (parts.hasScheme) base = nullptr;
  // The static_cast comes first because reinterpret_cast does not adjust pointers: the reference
  // must hold the address of the __CFObject part.
  return reinterpret_cast<CFURLRef>(static_cast<__CFObject*>(new __CFURL(text, parts, base)));
}

// RFC 3986 5.2.2 (strict: a reference with a scheme keeps it).
__CFURLParts __CFURLAbsoluteParts(const __CFURL* url) {
  const __CFURLParts& r = url->parts;
  if (!url->base || r.hasScheme) return r;  // already absolute, or nothing to resolve against
  // The base may be relative to a base of its own, so it is resolved first; the recursion ends at
  // a URL with a scheme or without a base.
  __CFURLParts b = __CFURLAbsoluteParts(Checked(url->base));
  __CFURLParts t;
  if (r.hasAuthority) {
    t.hasAuthority = true;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.hasQuery = r.hasQuery;
    t.query = r.query;
  } else {
    if (r.path.empty()) {
      t.path = b.path;
      t.hasQuery = r.hasQuery ? true : b.hasQuery;
      t.query = r.hasQuery ? r.query : b.query;
    } else {
      t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(b, r.path));
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    }
    t.hasAuthority = b.hasAuthority;
    t.authority = b.authority;
  }
  t.hasScheme = b.hasScheme;
  t.scheme = b.scheme;
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return t;
}

std::string __CFURLEscape(const std::string& raw, const char* keep) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size());
  for (char ch : raw) {
    unsigned char c = static_cast<unsigned char>(ch);
    // strchr also finds the terminating zero of `keep`, so a zero byte is excluded by hand and
    // comes out as "%00". A "%" in the raw text becomes "%25" unless `keep` lists it.
    bool plain = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
                 (c != 0 && keep && std::strchr(keep, ch) != nullptr);
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// `out` is cleared first and so must not be the same string as `escaped`; after a failure it holds
// the part decoded so far.
bool __CFURLUnescape(const std::string& escaped, std::string& out) {
  out.clear();
  for (std::string::size_type i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '%') {
      out += escaped[i];
      continue;
    }
    if (i + 2 >= escaped.size() || !IsHex(escaped[i + 1]) || !IsHex(escaped[i + 2])) return false;
    char byte = static_cast<char>(std::strtol(escaped.substr(i + 1, 2).c_str(), nullptr, 16));
    if (byte == 0) return false;
    out += byte;
    i += 2;
  }
  return true;
}

extern "C" {

CFTypeID CFURLGetTypeID(void) { return kCFTypeIDURL; }

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
  if (!URLString) return nullptr;
  // A base that is not a URL is treated as no base.
  return __CFURLCreate(__CFStringToUTF8(URLString), Checked(baseURL) ? baseURL : nullptr);
}

CFStringRef CFURLGetString(CFURLRef anURL) {
  const __CFURL* u = Checked(anURL);
  // Lent without a retain: the string belongs to the URL and is released with it.
  return u ? u->string : nullptr;
}

CFURLRef CFURLGetBaseURL(CFURLRef anURL) {
  const __CFURL* u = Checked(anURL);
  return u ? u->base : nullptr;
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
  const __CFURL* u = Checked(relativeURL);
  if (!u) return nullptr;
  // Retained so that the caller owns a reference on this path just as on the one that creates a
  // new URL.
  if (!u->base) return static_cast<CFURLRef>(CFRetain(relativeURL));
  return __CFURLCreate(__CFURLAbsoluteParts(u).Text(), nullptr);
}

CFStringRef CFURLCopyScheme(CFURLRef anURL) {
  const __CFURL* u = Checked(anURL);
  if (!u) return nullptr;
  __CFURLParts p = __CFURLAbsoluteParts(u);
  return p.hasScheme ? __CFStringCreateFromUTF8(p.scheme) : nullptr;
}

CFStringRef CFURLCopyNetLocation(CFURLRef anURL) {
  const __CFURL* u = Checked(anURL);
  if (!u) return nullptr;
  __CFURLParts p = __CFURLAbsoluteParts(u);
  return p.hasAuthority ? __CFStringCreateFromUTF8(p.authority) : nullptr;
}

CFStringRef CFURLCopyHostName(CFURLRef anURL) {
  Authority a;
  if (!AbsoluteAuthority(anURL, &a)) return nullptr;
  std::string host = a.host;
  // The brackets of an IPv6 address are URL syntax and not part of the host: "[::1]" answers
  // "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return CopyUnescaped(host);
}

CFStringRef CFURLCopyUserName(CFURLRef anURL) {
  Authority a;
  if (!AbsoluteAuthority(anURL, &a)) return nullptr;
  return a.hasUser ? CopyUnescaped(a.user) : nullptr;
}

CFStringRef CFURLCopyPassword(CFURLRef anURL) {
  Authority a;
  if (!AbsoluteAuthority(anURL, &a)) return nullptr;
  return a.hasPassword ? CopyUnescaped(a.password) : nullptr;
}

SInt32 CFURLGetPortNumber(CFURLRef anURL) {
  Authority a;
  if (!AbsoluteAuthority(anURL, &a)) return -1;
  return a.hasPort && !a.port.empty() ? static_cast<SInt32>(std::atol(a.port.c_str())) : -1;
}

CFStringRef CFURLCopyPath(CFURLRef anURL) {
  const __CFURL* u = Checked(anURL);
  return u ? __CFStringCreateFromUTF8(u->parts.path) : nullptr;
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
  const __CFURL* u = Checked(anURL);
  if (!u) return false;
  // A reference with neither path nor authority takes the path of its base, so that one is tested.
  // The conditional yields a temporary string, which the const reference keeps alive to the end of
  // the function.
  const std::string& path =
      u->parts.path.empty() && u->base && !u->parts.hasAuthority ? __CFURLAbsoluteParts(u).path : u->parts.path;
  return !path.empty() && path.back() == '/';
}

}  // extern "C"
