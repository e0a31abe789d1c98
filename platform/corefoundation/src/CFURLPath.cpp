// URLs and file-system paths: conversions both ways, path components and
// extensions.
#include <CoreFoundation/CFURL.h>

#include "CFURLInternal.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Path characters left unescaped in file URLs; ':' is escaped as well so a
// relative path never reads as a scheme.
constexpr const char* kPathKeep = "/!$&'()*+,;=@";

// The size test keeps the root intact: "/a//" becomes "/a", "///" becomes "/", and an empty path
// stays empty.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// Swaps only the path and keeps the other parts and the base, so a relative URL stays relative.
// newPath must already be escaped, because it goes into the URL text unchanged.
CFURLRef CreateWithParts(const __CFURL* u, const std::string& newPath) {
  __CFURLParts p = u->parts;
  p.path = newPath;
  return __CFURLCreate(p.Text(), u->base);
}

// The last component of an escaped path, without trailing separators:
// [start, end) in path.
// Where the last component of a path stands, trailing slashes left out.
struct ComponentRange {
  std::string::size_type start = 0, end = 0;
};

// None for "/" or an empty path.
std::optional<ComponentRange> LastComponent(const std::string& path) {
  ComponentRange range;
  // For "/a/b//" end moves from 6 back to 4, the slash before the component is at 2, and start
  // becomes 3, which leaves "b". A path with no earlier slash starts at 0.
  range.end = path.size();
  while (range.end > 0 && path[range.end - 1] == '/')
    --range.end;
  if (range.end == 0) return std::nullopt;
  std::string::size_type slash = path.rfind('/', range.end - 1);
  range.start = slash == std::string::npos ? 0 : slash + 1;
  return range;
}

// The dot before the last component's extension; npos when it has none (a
// leading dot starts no extension).
std::string::size_type ExtensionDot(const std::string& path, const ComponentRange& last) {
  // The search may run back into an earlier component, so the dot must lie after last.start. In
  // "/a.b/c" the dot is at 2 and the component starts at 5, so there is no extension.
  // LastComponent guarantees end is above 0, which keeps end - 1 valid.
  std::string::size_type dot = path.rfind('.', last.end - 1);
  return dot == std::string::npos || dot <= last.start ? std::string::npos : dot;
}

std::string CurrentFolder() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    // Only a buffer that is too small is worth another try. The size doubles from 4096 until it
    // has passed 1 MiB; any other error, or a longer path, falls back to the root folder.
    if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

bool IsFileScheme(const __CFURLParts& p) {
  if (!p.hasScheme || strcasecmp(p.scheme.c_str(), "file") != 0) return false;
  // A missing, empty or "localhost" authority means this machine; a file URL naming another host
  // is turned down because its path does not refer to the local disk.
  return !p.hasAuthority || p.authority.empty() || strcasecmp(p.authority.c_str(), "localhost") == 0;
}

}  // namespace

CFURLRef __CFURLCreateWithPOSIXPath(const std::string& path, bool isDirectory) {
  if (path.empty()) return nullptr;
  // Slashes are stripped first and one is put back for a folder, so the flag alone decides the
  // ending: "/tmp/" gives "/tmp" for a file and "/tmp/" for a folder. The root keeps its slash
  // either way.
  std::string p = StripTrailingSlashes(path);
  if (isDirectory && p.back() != '/') p += '/';
  return __CFURLCreate("file://" + __CFURLEscape(p, kPathKeep), nullptr);
}

bool __CFURLGetPOSIXPath(CFURLRef url, std::string& path) {
  const __CFURL* u = __CFURLCast(url);
  if (!u) return false;
  // Resolving comes first because a relative URL may have its scheme only through its base.
  __CFURLParts p = __CFURLAbsoluteParts(u);
  if (!IsFileScheme(p) || p.path.empty()) return false;
  if (!__CFURLUnescape(p.path, path)) return false;
  path = StripTrailingSlashes(path);
  return true;
}

extern "C" {

CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                                     Boolean isDirectory, CFURLRef baseURL) {
  if (!filePath || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  std::string path = __CFStringToUTF8(filePath);
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  // An absolute path makes the base irrelevant, so baseURL is ignored here. The root always counts
  // as a folder.
  if (path[0] == '/') return __CFURLCreateWithPOSIXPath(path, isDirectory || path == "/");
  std::string rel = StripTrailingSlashes(path);
  if (isDirectory && rel.back() != '/') rel += '/';
  // Both branches leave this function owning one reference to base, so the single release below
  // fits either case. The new URL holds its own reference.
  CFURLRef base = __CFURLCast(baseURL) ? static_cast<CFURLRef>(CFRetain(baseURL))
                                       : __CFURLCreateWithPOSIXPath(CurrentFolder(), true);
  CFURLRef url = base ? __CFURLCreate(__CFURLEscape(rel, kPathKeep), base) : nullptr;
  if (base) CFRelease(base);
  return url;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
  return CFURLCreateWithFileSystemPathRelativeToBase(allocator, filePath, pathStyle, isDirectory, nullptr);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
  if (!buffer || bufLen <= 0) return nullptr;
  std::string path(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen));
  // The buffer is measured by bufLen and needs no terminator, but a NUL inside it would cut the
  // path short in C file calls, so it is refused.
  if (path.find('\0') != std::string::npos) return nullptr;
  CFStringRef s = __CFStringCreateFromUTF8(path);
  if (!s) return nullptr;
  CFURLRef url = CFURLCreateWithFileSystemPath(allocator, s, kCFURLPOSIXPathStyle, isDirectory);
  CFRelease(s);
  return url;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
  const __CFURL* u = __CFURLCast(anURL);
  if (!u || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  std::string path;
  // Uses the URL's own path without consulting the base, so a relative URL gives a relative path.
  // The scheme is not checked either.
  if (!__CFURLUnescape(u->parts.path, path)) return nullptr;
  return __CFStringCreateFromUTF8(StripTrailingSlashes(path));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufLen) {
  const __CFURL* u = __CFURLCast(url);
  if (!u || !buffer || maxBufLen <= 0) return false;
  std::string path;
  if (resolveAgainstBase) {
    if (!__CFURLGetPOSIXPath(url, path)) return false;
  } else if (!__CFURLUnescape(u->parts.path, path)) {
    return false;
  } else {
    path = StripTrailingSlashes(path);
  }
  // Room is needed for the terminating NUL as well: "/tmp" has 4 bytes and needs maxBufLen of at
  // least 5. Nothing is truncated to fit.
  if (path.empty() || static_cast<CFIndex>(path.size()) >= maxBufLen) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  const __CFURL* u = __CFURLCast(url);
  if (!u) return nullptr;
  std::string path = __CFURLAbsoluteParts(u).path;
  // The component is cut from the escaped path and unescaped afterwards, so a "%2F" inside a name
  // does not split it.
  std::optional<ComponentRange> last = LastComponent(path);
  if (!last) return __CFStringCreateFromUTF8(path.empty() ? std::string() : std::string("/"));
  std::string plain;
  if (!__CFURLUnescape(path.substr(last->start, last->end - last->start), plain)) return nullptr;
  return __CFStringCreateFromUTF8(plain);
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
  const __CFURL* u = __CFURLCast(url);
  if (!u) return nullptr;
  std::string path = __CFURLAbsoluteParts(u).path;
  std::optional<ComponentRange> last = LastComponent(path);
  if (!last) return nullptr;
  std::string::size_type dot = ExtensionDot(path, *last);
  // A name ending in a dot has an empty extension, which is reported as null. For "/a/b.txt" the
  // dot is at 4 and end is 8, so the three characters from 5 on are returned.
  if (dot == std::string::npos || dot + 1 >= last->end) return nullptr;
  std::string plain;
  if (!__CFURLUnescape(path.substr(dot + 1, last->end - dot - 1), plain)) return nullptr;
  return __CFStringCreateFromUTF8(plain);
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
  const __CFURL* u = __CFURLCast(url);
  if (!u || !pathComponent) return nullptr;
  std::string path = u->parts.path;
  // With an authority, the path has to start with a slash, or the new component would run into the
  // host name. An empty path without an authority gets no slash, so the result stays relative.
  if (path.empty() && u->parts.hasAuthority) path = "/";
  if (!path.empty() && path.back() != '/') path += '/';
  // The slash is in the set kept unescaped, so a component such as "a/b" adds two levels.
  path += __CFURLEscape(__CFStringToUTF8(pathComponent), kPathKeep);
  if (isDirectory && path.back() != '/') path += '/';
  return CreateWithParts(u, path);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = __CFURLCast(url);
  if (!u) return nullptr;
  const std::string& path = u->parts.path;
  std::optional<ComponentRange> last = LastComponent(path);
  if (!last) return static_cast<CFURLRef>(CFRetain(url));  // "/" or an empty path: nothing to delete
  // "/a/b/" becomes "/a/". A lone "b" becomes "./" because an empty path would refer to the base
  // itself, not to its folder.
  return CreateWithParts(u, last->start == 0 ? std::string("./") : path.substr(0, last->start));
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension) {
  const __CFURL* u = __CFURLCast(url);
  if (!u || !extension) return nullptr;
  const std::string& path = u->parts.path;
  std::optional<ComponentRange> last = LastComponent(path);
  if (!last) return nullptr;
  std::string newPath =
      path.substr(0, last->end) + "." + __CFURLEscape(__CFStringToUTF8(extension), kPathKeep) + path.substr(last->end);
  return CreateWithParts(u, newPath);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = __CFURLCast(url);
  if (!u) return nullptr;
  const std::string& path = u->parts.path;
  std::optional<ComponentRange> last = LastComponent(path);
  std::string::size_type dot = last ? ExtensionDot(path, *last) : std::string::npos;
  // Without an extension the same URL is returned with an extra reference, so the caller releases
  // the result in either case. Past this line last is known to hold a value.
  if (dot == std::string::npos) return static_cast<CFURLRef>(CFRetain(url));
  return CreateWithParts(u, path.substr(0, dot) + path.substr(last->end));
}

}  // extern "C"
