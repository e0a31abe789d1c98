// URL texts from outside (device URIs, paths): parsed against a base, taken
// apart, resolved and edited. Input: "<base>\n<relative>" or one text.
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Builds URLs from the input, both as URL text and as a file system path, and runs each through
// the accessors and the functions that derive edited copies. Results are mostly discarded, as the
// aim is to reach the code; the one property checked is that an absolute URL survives being parsed
// again. Any step may yield null, so releases of optional results go through Drop, and Exercise
// accepts a null URL.
void Drop(CFTypeRef cf) {
  if (cf) CFRelease(cf);
}

// Borrows the URL: the caller still owns it afterwards and must release it.
void Exercise(CFURLRef url) {
  if (!url) return;
  Drop(CFURLCopyScheme(url));
  Drop(CFURLCopyNetLocation(url));
  Drop(CFURLCopyHostName(url));
  Drop(CFURLCopyUserName(url));
  Drop(CFURLCopyPassword(url));
  CFURLGetPortNumber(url);
  Drop(CFURLCopyPath(url));
  Drop(CFURLCopyLastPathComponent(url));
  Drop(CFURLCopyPathExtension(url));
  Drop(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  UInt8 buffer[512];
  CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer);
  CFURLHasDirectoryPath(url);
  CFURLRef absolute = CFURLCopyAbsoluteURL(url);
  if (absolute) {
    // The absolute text parses again to the same URL.
    CFURLRef again = CFURLCreateWithString(nullptr, CFURLGetString(absolute), nullptr);
    // The null test comes first so that CFEqual and the release below get a real object.
    if (!again || !CFEqual(again, absolute)) __builtin_trap();
    CFRelease(again);
    CFRelease(absolute);
  }
  CFURLRef edited = CFURLCreateCopyAppendingPathComponent(nullptr, url, CFSTR("a b"), true);
  Drop(edited ? CFURLCreateCopyAppendingPathExtension(nullptr, edited, CFSTR("x")) : nullptr);
  // Released only after the extension has been added, because that call reads it.
  Drop(edited);
  Drop(CFURLCreateCopyDeletingLastPathComponent(nullptr, url));
  Drop(CFURLCreateCopyDeletingPathExtension(nullptr, url));
}

// The caller owns the result, which is null when the text is not valid UTF-8.
CFStringRef Make(const std::string& text) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string::size_type newline = input.find('\n');
  // Without a line feed newline is npos and substr takes the whole input; "ab\ncd" gives "ab" here
  // and "cd" below.
  CFStringRef first = Make(input.substr(0, newline));
  if (!first) return 0;
  CFURLRef base = CFURLCreateWithString(nullptr, first, nullptr);
  Exercise(base);
  // The parity of the input size sets the directory flag, so both settings are reached without
  // using up an input byte.
  CFURLRef fromPath = CFURLCreateWithFileSystemPath(nullptr, first, kCFURLPOSIXPathStyle, size % 2 == 0);
  Exercise(fromPath);
  Drop(fromPath);
  if (newline != std::string::npos) {
    CFStringRef second = Make(input.substr(newline + 1));
    if (second) {
      // base is null when the first text did not parse, and the second is then parsed without one.
      CFURLRef relative = CFURLCreateWithString(nullptr, second, base);
      Exercise(relative);
      Drop(relative);
      CFRelease(second);
    }
  }
  Drop(base);
  CFRelease(first);
  return 0;
}
