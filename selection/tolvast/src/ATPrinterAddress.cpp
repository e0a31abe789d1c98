/*
 * Converts an AppleTalk entity name between text and three counted byte parts: object, type and
 * zone. The parsing constructors store text through SetPart, and the getters read it back through
 * GetPart. GetPrinterAddressAsString writes the fields that the first constructor reads, so the
 * keys in both must stay the same.
 */
#include <Tolvast/ATPrinterAddress.h>

#include <cctype>
#include <cstring>

#include "AddressFields.h"

namespace tolvast {

namespace {
// A part has 34 bytes: one for the count and 33 for text.
constexpr size_t kEntityPartMax = 33;

// Cuts longer text: 40 bytes are stored as count 33 and the first 33 bytes. Bytes behind the count
// keep their old contents.
void SetPart(unsigned char (&part)[34], std::string_view text) {
  size_t n = std::min(text.size(), kEntityPartMax);
  part[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(part + 1, text.data(), n);
}

// The count is limited again because an entity passed to the constructor is taken over unchecked.
std::string GetPart(const unsigned char (&part)[34]) {
  size_t n = std::min<size_t>(part[0], kEntityPartMax);
  return std::string(reinterpret_cast<const char*>(part + 1), n);
}

std::string_view SkipSpace(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  return s;
}
}  // namespace

ATPrinterAddress::ATPrinterAddress(std::string_view s) {
  // The test is for "Name:", not for the "ATK;" tag.
  if (!Contains(s, "Name:")) return;
  SetPart(entity_.objStr, ReadField(s, "Name:").value_or(""));
  SetPart(entity_.typeStr, ReadField(s, "Type:").value_or(""));
  SetPart(entity_.zoneStr, ReadField(s, "Zone:").value_or(""));
  model_ = ReadField(s, "MDL:");
}

// Splits at the first ":" and then at the first "@" behind it: "Laser:LaserWriter@Sales" gives
// object "Laser", type "LaserWriter" and zone "Sales". Without a colon, all the text is the object
// and the type is empty.
ATPrinterAddress::ATPrinterAddress(std::string_view text, OptString model) : model_(std::move(model)) {
  std::string_view rest = SkipSpace(text);
  size_t colon = rest.find(':');
  SetPart(entity_.objStr, rest.substr(0, colon));
  rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  rest = SkipSpace(rest);
  size_t at = rest.find('@');
  SetPart(entity_.typeStr, rest.substr(0, at));
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
  // A missing or blank zone becomes "*", AppleTalk's sign for the local zone.
  SetPart(entity_.zoneStr, SkipSpace(rest).empty() ? std::string_view("*") : rest);
}

ATPrinterAddress::ATPrinterAddress(const EntityName& entity, OptString model)
    : entity_(entity), model_(std::move(model)) {}

std::string ATPrinterAddress::GetPrinterAddressAsString() {
  std::string out = "ATK;";
  AppendField(out, "Name:", GetATName());
  AppendField(out, "Type:", GetATType());
  AppendField(out, "Zone:", GetATZone());
  AppendField(out, "MDL:", model_);
  return out;
}

void ATPrinterAddress::SetPrinterModel(OptString model, bool userChoseModel) {
  model_ = std::move(model);
  userChoseModel_ = userChoseModel;
}

std::string ATPrinterAddress::GetATName() const { return GetPart(entity_.objStr); }
std::string ATPrinterAddress::GetATType() const { return GetPart(entity_.typeStr); }
std::string ATPrinterAddress::GetATZone() const { return GetPart(entity_.zoneStr); }
void ATPrinterAddress::SetATName(std::string_view name) { SetPart(entity_.objStr, name); }
void ATPrinterAddress::SetATZone(std::string_view zone) { SetPart(entity_.zoneStr, zone); }

}  // namespace tolvast
