/*
 * Turns a property list into a DMFScenario and answers a simulated printer's questions from it.
 * LoadDMFScenario reads a bounded regular file and passes its bytes to ParseDMFScenario, which
 * walks the dictionaries with one Reader. Each value is checked by type before it is cast or
 * stored, and the first refusal ends the walk with its text in the caller's error string. CF
 * values that are kept get a reference of their own, so they outlive the parsed root. StatusValue
 * and DeviceIDAt then look up the entry for an update count and fall back to the scenario-wide
 * value.
 */
#include "DMFScenario.h"

#include <CFStringText.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The null test comes first because CFGetTypeID must not be given null; an absent value is thus
// simply of the wrong type.
bool Is(CFTypeRef value, CFTypeID type) { return value != nullptr && CFGetTypeID(value) == type; }

// Checks one typed value of the scenario; every refusal names the key.
class Reader {
 public:
  explicit Reader(std::string& error) : error_(error) {}

  // The result is always false, so a check can record its error and refuse in one return
  // statement.
  bool Fail(const std::string& where, const std::string& what) {
    error_ = where + ": " + what;
    return false;
  }

  bool Boolean(CFTypeRef value, const std::string& where, bool& out) {
    if (!Is(value, CFBooleanGetTypeID())) return Fail(where, "not a boolean");
    out = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    return true;
  }

  bool Integer(CFTypeRef value, const std::string& where, long long& out) {
    // A number stored as floating point is refused even when it is whole, such as 3.0, so nothing
    // is rounded silently.
    if (!Is(value, CFNumberGetTypeID()) || CFNumberIsFloatType(static_cast<CFNumberRef>(value)))
      return Fail(where, "not an integer");
    int64_t v = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &v);
    out = v;
    return true;
  }

  // Zero passes. A negative is refused, so a file cannot spell out the -1 that stands for "not
  // set" in stallAfter and failAfter.
  bool Count(CFTypeRef value, const std::string& where, long long& out) {
    if (!Integer(value, where, out)) return false;
    if (out < 0) return Fail(where, "negative");
    return true;
  }

  bool Seconds(CFTypeRef value, const std::string& where, double& out) {
    if (!Is(value, CFNumberGetTypeID())) return Fail(where, "not a number");
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &out);
    // The isfinite test is needed for NaN, which would pass both comparisons. Exactly 0 and
    // exactly 600 are accepted. `out` already holds the refused number here, so callers must drop
    // it on false.
    if (!std::isfinite(out) || out < 0.0 || out > kDMFScenarioMaxTimeout)
      return Fail(where, "not between 0 and 600 seconds");
    return true;
  }

  bool String(CFTypeRef value, const std::string& where, std::string& out) {
    if (!Is(value, CFStringGetTypeID())) return Fail(where, "not a string");
    out = cftext::CString(static_cast<CFStringRef>(value));
    return true;
  }

  // Takes data as it is, or a string as the bytes of its text, so that readable content need not
  // be encoded as data.
  bool Bytes(CFTypeRef value, const std::string& where, std::vector<UInt8>& out) {
    if (Is(value, CFDataGetTypeID())) {
      auto data = static_cast<CFDataRef>(value);
      const UInt8* p = CFDataGetBytePtr(data);
      out.assign(p, p + CFDataGetLength(data));
      return true;
    }
    std::string text;
    if (!Is(value, CFStringGetTypeID())) return Fail(where, "neither data nor a string");
    text = cftext::CString(static_cast<CFStringRef>(value));
    out.assign(text.begin(), text.end());
    return true;
  }

  bool Dictionary(CFTypeRef value, const std::string& where) {
    if (!Is(value, CFDictionaryGetTypeID())) return Fail(where, "not a dictionary");
    return true;
  }

  // Calls `each(key text, value)` for every pair of a dictionary; stops at
  // the first refusal.
  template <class F>
  bool Pairs(CFDictionaryRef dictionary, F&& each) {
    // The pairs come in no promised order, so `each` must not rely on having seen another key
    // before. Keys and values are borrowed from the dictionary; a callback that keeps a value has
    // to retain it.
    CFIndex const n = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (CFIndex k = 0; k < n; ++k) {
      if (!Is(keys[k], CFStringGetTypeID())) return Fail("scenario", "a key is not a string");
      if (!each(cftext::CString(static_cast<CFStringRef>(keys[k])), static_cast<CFTypeRef>(values[k]))) return false;
    }
    return true;
  }

 private:
  std::string& error_;
};

// Keys that are absent leave the defaults of DataChannel in place; an unknown key is refused, so a
// misspelt one does not pass unnoticed.
bool ReadDataChannel(Reader& r, CFDictionaryRef channel, DMFScenario::DataChannel& out) {
  return r.Pairs(channel, [&](const std::string& key, CFTypeRef value) {
    std::string const where = "\"data-channel\" \"" + key + "\"";
    if (key == "engine") return r.Boolean(value, where, out.engine);
    if (key == "refuse-open") return r.Boolean(value, where, out.refuseOpen);
    if (key == "record") {
      if (!r.String(value, where, out.record)) return false;
      // An empty `record` already means that bytes are dropped, so a path that is given must not
      // be empty. 4096 bytes pass, 4097 do not.
      if (out.record.empty() || out.record.size() > 4096) return r.Fail(where, "not a file path");
      return true;
    }
    // 0 is a valid count here and differs from leaving the key out, which keeps -1.
    if (key == "stall-after") return r.Count(value, where, out.stallAfter);
    if (key == "fail-after") return r.Count(value, where, out.failAfter);
    if (key == "write-timeout") return r.Seconds(value, where, out.writeTimeout);
    if (key == "read-data") return r.Bytes(value, where, out.readData);
    return r.Fail(where, "unknown key");
  });
}

bool ReadModelInfo(Reader& r, CFDictionaryRef info, DMFScenario& out) {
  // Set before any key is read, so an empty "model-info" dictionary still counts as present, with
  // all four numbers null.
  out.hasModelInfo = true;
  return r.Pairs(info, [&](const std::string& key, CFTypeRef value) {
    std::string const where = "\"model-info\" \"" + key + "\"";
    TRVCFOwner<CFNumberRef>* slot = key == "top-offset"       ? &out.topOffset
                                    : key == "left-offset"    ? &out.leftOffset
                                    : key == "inner-diameter" ? &out.innerDiameter
                                    : key == "outer-diameter" ? &out.outerDiameter
                                                              : nullptr;
    if (slot == nullptr) return r.Fail(where, "unknown key");
    // `v` serves only the type check; what is stored is the CFNumber itself.
    long long v = 0;
    if (!r.Integer(value, where, v)) return false;
    // The value belongs to the property list, and the owner releases what it holds, so it needs a
    // reference of its own.
    CFRetain(value);
    *slot = TRVCFOwner<CFNumberRef>(static_cast<CFNumberRef>(value));
    return true;
  });
}

// Entries are not checked for unknown keys, because the whole dictionary is kept as status values;
// only the three cue keys have their types checked.
bool ReadUpdates(Reader& r, CFTypeRef value, DMFScenario& out) {
  if (!Is(value, CFArrayGetTypeID())) return r.Fail("\"updates\"", "not an array");
  auto updates = static_cast<CFArrayRef>(value);
  CFIndex const n = CFArrayGetCount(updates);
  if (static_cast<std::size_t>(n) > kDMFScenarioMaxUpdates) return r.Fail("\"updates\"", "more than 4096 updates");
  for (CFIndex k = 0; k < n; ++k) {
    CFTypeRef update = CFArrayGetValueAtIndex(updates, k);
    // Items are numbered from 1 in errors, as updates are counted: index 0 is "item 1".
    std::string const where = "\"updates\" item " + std::to_string(k + 1);
    if (!r.Dictionary(update, where)) return false;
    auto entry = static_cast<CFDictionaryRef>(update);
    // Fresh for each entry, so a cue that is left out takes its default and not the previous
    // entry's value.
    DMFScenario::Update cues;
    if (CFTypeRef id = CFDictionaryGetValue(entry, CFSTR("device-id"))) {
      if (!Is(id, CFStringGetTypeID())) return r.Fail(where + " \"device-id\"", "not a string");
      CFRetain(id);
      cues.deviceID = TRVCFOwner<CFStringRef>(static_cast<CFStringRef>(id));
    }
    if (CFTypeRef silent = CFDictionaryGetValue(entry, CFSTR("silent"))) {
      if (!r.Seconds(silent, where + " \"silent\"", cues.silent)) return false;
    }
    if (CFTypeRef mute = CFDictionaryGetValue(entry, CFSTR("mute"))) {
      if (!r.Seconds(mute, where + " \"mute\"", cues.mute)) return false;
      // Only two positive times conflict; "silent" 0 beside "mute" 5 is accepted.
      if (cues.silent > 0 && cues.mute > 0) return r.Fail(where, "both \"silent\" and \"mute\"");
    }
    CFRetain(update);
    // Both vectors grow together and only after every check, so one index names the same update in
    // each.
    out.updates.emplace_back(entry);
    out.updateCues.push_back(std::move(cues));
  }
  return true;
}

bool ReadScenario(Reader& r, CFDictionaryRef root, DMFScenario& out) {
  return r.Pairs(root, [&](const std::string& key, CFTypeRef value) {
    std::string const where = "\"" + key + "\"";
    if (key == "comment") {
      // The text is checked to be a string and then dropped.
      std::string ignored;
      return r.String(value, where, ignored);
    }
    if (key == "device-id") {
      if (!Is(value, CFStringGetTypeID())) return r.Fail(where, "not a string");
      CFRetain(value);
      out.deviceID = TRVCFOwner<CFStringRef>(static_cast<CFStringRef>(value));
      return true;
    }
    if (key == "bidi") return r.Boolean(value, where, out.bidi);
    if (key == "duplexer-installed") {
      bool installed = false;
      if (!r.Boolean(value, where, installed)) return false;
      // Without this key `duplexer` stays -1, which keeps "unknown" apart from "not installed".
      out.duplexer = installed ? 1 : 0;
      return true;
    }
    if (key == "status") {
      if (!r.Dictionary(value, where)) return false;
      CFRetain(value);
      out.status = TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(value));
      return true;
    }
    if (key == "updates") return ReadUpdates(r, value, out);
    if (key == "model-info")
      return r.Dictionary(value, where) && ReadModelInfo(r, static_cast<CFDictionaryRef>(value), out);
    if (key == "data-channel")
      return r.Dictionary(value, where) && ReadDataChannel(r, static_cast<CFDictionaryRef>(value), out.dataChannel);
    return r.Fail(where, "unknown key");
  });
}

}  // namespace

CFTypeRef DMFScenario::StatusValue(CFStringRef key, std::size_t updatesDone) const {
  if (!updates.empty()) {
    // Before the first update the first entry already answers, and past the end the last one goes
    // on answering. With 3 updates, counts 0 and 1 give index 0, 2 gives 1, and 3 or more give 2.
    std::size_t const index = updatesDone == 0 ? 0 : std::min(updatesDone, updates.size()) - 1;
    if (CFTypeRef value = CFDictionaryGetValue(updates[index], key)) return value;
  }
  // Reached per key: an entry that lacks `key` falls back to "status", not to an earlier update.
  return status.get() != nullptr ? CFDictionaryGetValue(status, key) : nullptr;
}

CFStringRef DMFScenario::DeviceIDAt(std::size_t updatesDone) const {
  if (!updateCues.empty()) {
    std::size_t const index = updatesDone == 0 ? 0 : std::min(updatesDone, updateCues.size()) - 1;
    // An ID does not carry over. If only update 1 names one, update 2 gives the scenario's own
    // again.
    if (updateCues[index].deviceID.get() != nullptr) return updateCues[index].deviceID;
  }
  return deviceID;
}

std::shared_ptr<const DMFScenario> ParseDMFScenario(const UInt8* bytes, std::size_t length, std::string& error) {
  // The Reader writes to this same string, so it is empty on success and set on refusal.
  error.clear();
  if (length > kDMFScenarioMaxBytes) {
    error = "larger than 1048576 bytes";
    return nullptr;
  }
  TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length)));
  TRVCFOwner<CFErrorRef> parseError;
  TRVCFOwner<CFTypeRef> root(
      data.get() != nullptr
          ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, parseError.out())
          : nullptr);
  if (root.get() == nullptr) {
    TRVCFOwner<CFStringRef> description(parseError.get() != nullptr ? CFErrorCopyDescription(parseError) : nullptr);
    error = "not a property list";
    if (description.get() != nullptr) error += " (" + cftext::CString(description) + ")";
    return nullptr;
  }
  if (!Is(root, CFDictionaryGetTypeID())) {
    error = "the top level is not a dictionary";
    return nullptr;
  }
  auto scenario = std::make_shared<DMFScenario>();
  Reader reader(error);
  // A refusal may leave the scenario half filled; it is dropped here and never reaches the caller.
  if (!ReadScenario(reader, static_cast<CFDictionaryRef>(root.get()), *scenario)) return nullptr;
  return scenario;
}

std::shared_ptr<const DMFScenario> LoadDMFScenario(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the check
  // below then refuses.
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  std::vector<UInt8> bytes;
  std::string failure;
  // Asks about the open descriptor, not the path, so the file that is checked is the one that is
  // read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    failure = "not a regular file";
  } else if (static_cast<unsigned long long>(info.st_size) > kDMFScenarioMaxBytes) {
    failure = "larger than 1048576 bytes";
  } else {
    // Read in pieces up to one byte past the bound, so a file that grew is
    // still refused: the buffer grows with the file, not to the bound (the
    // job reads its scenario at each status refresh).
    UInt8 piece[64 << 10];
    while (bytes.size() <= kDMFScenarioMaxBytes) {
      // After 16 full pieces of 65536 bytes the buffer holds 1048576, so one more byte is asked
      // for. If it comes, the loop ends at 1048577 and ParseDMFScenario refuses the length.
      std::size_t const want = std::min(sizeof piece, kDMFScenarioMaxBytes + 1 - bytes.size());
      ssize_t const n = ::read(fd, piece, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.insert(bytes.end(), piece, piece + n);
    }
  }
  ::close(fd);
  if (failure.empty()) {
    auto scenario = ParseDMFScenario(bytes.data(), bytes.size(), failure);
    if (scenario != nullptr) return scenario;
  }
  // `failure` is set on every way here, by the reading above or by ParseDMFScenario.
  error = path + ": " + failure;
  return nullptr;
}
