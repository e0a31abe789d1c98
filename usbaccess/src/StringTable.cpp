/*
 * Interns texts by kind. Each text is kept as first written in a list, and a map from its Key
 * leads to its index; both must grow together, or Find and TextOf would disagree.
 */
#include "StringTable.h"

namespace si {

// Folds only A to Z, and only for vendor and product names: "ACME" and "Acme" share the key
// "acme".
std::string StringTable::Key(int kind, const char* text) {
  std::string key(text);
  if (kind == kVendorName || kind == kProductName) {
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return key;
}

StringIndex StringTable::Find(int kind, const char* text) const {
  if (!text || kind < 0 || kind >= kStringKinds) return kNoString;
  auto found = index_[kind].find(Key(kind, text));
  return found == index_[kind].end() ? kNoString : found->second;
}

// A null text, a bad kind or a full list gives kNoString.
StringIndex StringTable::FindOrAdd(int kind, const char* text) {
  StringIndex existing = Find(kind, text);
  if (existing != kNoString || !text || kind < 0 || kind >= kStringKinds) return existing;
  if (lists_[kind].size() >= kMaxStringsPerKind) return kNoString;
  // The position is the list's size before the text is appended: the third product name gets (4 <<
  // 24) | 2 = 0x04000002.
  auto index = static_cast<StringIndex>((static_cast<std::uint32_t>(kind) << 24) | lists_[kind].size());
  lists_[kind].emplace_back(text);
  index_[kind].emplace(Key(kind, text), index);
  return index;
}

// kNoString can also mean that FindOrAdd refused the text.
StringIndex StringTable::AddUnique(int kind, const char* text) {
  if (Find(kind, text) != kNoString) return kNoString;
  return FindOrAdd(kind, text);
}

// Undoes the packing: 0x04000002 gives kind 4, position 2. The static empty string keeps the
// returned reference valid for an unknown index.
const std::string& StringTable::TextOf(StringIndex index) const {
  static const std::string empty;
  if (index < 0) return empty;
  auto kind = static_cast<std::size_t>(static_cast<std::uint32_t>(index) >> 24);
  auto position = static_cast<std::size_t>(index & 0xFFFFFF);
  if (kind >= kStringKinds || position >= lists_[kind].size()) return empty;
  return lists_[kind][position];
}

}  // namespace si
