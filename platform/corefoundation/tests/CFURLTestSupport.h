// Helpers shared by the URL, locale and preference tests: an owner for
// created objects, text conversions and a temporary folder.
#ifndef TRV_COREFOUNDATION_TESTS_CFURLTESTSUPPORT_H
#define TRV_COREFOUNDATION_TESTS_CFURLTESTSUPPORT_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace urltest {

template <class T>
using Owned = TRVCFOwner<T>;

inline Owned<CFStringRef> Str(const std::string& utf8) {
  return Owned<CFStringRef>(CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8));
}

// UTF-8 text of a string; "<null>" for none.
inline std::string Text(CFStringRef s) {
  if (s == nullptr) return "<null>";
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string buf(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(s, buf.data(), size, kCFStringEncodingUTF8)) return "<unconvertible>";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

inline std::string TextOf(CFStringRef created) {
  Owned<CFStringRef> owner(created);
  return Text(created);
}

inline Owned<CFURLRef> Url(const std::string& text, CFURLRef base = nullptr) {
  return Owned<CFURLRef>(CFURLCreateWithString(nullptr, Str(text), base));
}

// A fresh folder under the temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trv-url-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    if (!path_.empty()) {
      nftw(
          path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
          FTW_DEPTH | FTW_PHYS);
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace urltest

#endif
