// Paths of the family's data store: domain[@name="D"]/item[@key="K"]/...
#include <Core/DMHelpers.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMText.h"

#include <string_view>
#include <vector>

namespace {

// Writes and takes apart data store paths. The converting functions put a text into the fixed
// domain or item wording, and the reading functions look for that same wording to get the domain
// name or the keys back. Reading a key list goes through a small scanner that tolerates white
// space between the parts. Each function works on its arguments alone and returns a new object, or
// null when a text cannot be converted or a path does not fit.
const std::string_view kDomain = "domain[@name=\"";
const std::string_view kItem = "item[@key=\"";

// Reads a path as a scanner does: white space before each part is skipped.
class Scanner {
 public:
  // The scanner holds only a view, so the string it is given must outlive it.
  explicit Scanner(std::string_view text) : text_(text) {}
  // On a mismatch only white space has been passed over, so the caller can try another text at the
  // same place.
  bool Take(std::string_view s) {
    SkipSpace();
    if (text_.substr(at_, s.size()) != s) return false;
    at_ += s.size();
    return true;
  }
  // Up to the next double quote (or the end); false when nothing is read.
  bool UpToQuote(std::string& out) {
    // The closing quote is left unread and has to be taken by the caller.
    SkipSpace();
    size_t end = text_.find('"', at_);
    if (end == std::string_view::npos) end = text_.size();
    if (end == at_) return false;
    out.assign(text_.substr(at_, end - at_));
    at_ = end;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ >= text_.size();
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || (text_[at_] >= 0x09 && text_[at_] <= 0x0D)))
      ++at_;
  }
  std::string_view text_;
  size_t at_ = 0;
};

// The text goes in as it is, and the readers end a name at the first double quote, so it should
// hold none.
CFStringRef Wrap(std::string_view before, CFStringRef text, std::string_view after) {
  std::string utf8;
  if (!dmcore::UTF8(text, utf8)) return nullptr;
  return dmcore::NewString(std::string(before) + utf8 + std::string(after));
}

}  // namespace

namespace DMDataStoreStringExtension {

CFStringRef stringByConvertingToDataStoreDomainName(CFStringRef text) { return Wrap(kDomain, text, "\"]"); }

CFStringRef stringByConvertingToDataStoreItemPath(CFStringRef text) { return Wrap(kItem, text, "\"]"); }

CFStringRef stringByAppendingDataStorePathComponent(CFStringRef text, CFStringRef key) {
  std::string path, k;
  if (!dmcore::UTF8(text, path) || !dmcore::UTF8(key, k)) return nullptr;
  return dmcore::NewString(path + "/" + std::string(kItem) + k + "\"]");
}

CFStringRef dataStoreDomainName(CFStringRef path) {
  std::string text;
  // The wording must stand at the very start; unlike the scanner, this test allows no white space
  // before it.
  if (!dmcore::UTF8(path, text) || text.compare(0, kDomain.size(), kDomain) != 0) return nullptr;
  size_t end = text.find('"', kDomain.size());
  // The opening wording is 14 characters long, so with the next quote at 15 the name is 15 - 14 =
  // 1 character, the D of the form above. Without a closing quote the rest of the text is taken.
  return dmcore::NewString(
      text.substr(kDomain.size(), end == std::string::npos ? std::string::npos : end - kDomain.size()));
}

CFArrayRef dataStoreKeyList(CFStringRef path) {
  std::string text;
  if (!dmcore::UTF8(path, text)) return nullptr;
  Scanner scan(text);
  if (text.compare(0, kDomain.size(), kDomain) == 0) {
    std::string domain;
    // A domain must be followed by "]/", so a path of a domain alone gives null. A path may also
    // start directly with an item.
    if (!scan.Take(kDomain) || !scan.UpToQuote(domain) || !scan.Take("\"") || !scan.Take("]/")) return nullptr;
  }
  std::vector<std::string> keys;
  // Reading stops at the first part that is no item and keeps the keys before it, so a closing "/"
  // is accepted.
  while (scan.Take(kItem)) {
    std::string key;
    if (!scan.UpToQuote(key) || !scan.Take("\"") || !scan.Take("]")) return nullptr;
    keys.push_back(key);
    // After an item only the end or a "/" may follow; other text refuses the whole path.
    if (!scan.AtEnd() && !scan.Take("/")) return nullptr;
  }
  // No keys means null, so callers do not get an empty array.
  if (keys.empty()) return nullptr;
  TRVCFOwner<CFMutableArrayRef> list(
      CFArrayCreateMutable(nullptr, static_cast<CFIndex>(keys.size()), &kCFTypeArrayCallBacks));
  for (const std::string& key : keys) {
    TRVCFOwner<CFStringRef> s(dmcore::NewString(key));
    // The owner releases the unfinished list on this early return.
    if (!s) return nullptr;
    CFArrayAppendValue(list, s);
  }
  return list.release();  // a new array: the caller owns it
}

}  // namespace DMDataStoreStringExtension
