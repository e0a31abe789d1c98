/*
 * Turns the status field of a printer's device ID into a printer state and two supply records. The
 * public function reads into a local status through Read, which finds the field, checks its length
 * and then decodes hexadecimal digits at fixed places. The first failure stops the reading with
 * its reason in the error text, so a caller gets a complete status or an empty one.
 */
#include <DiscPrinterStatus/DMDiscPrinterStatus.h>

#include <cstdint>
#include <utility>

namespace {

constexpr std::size_t kFieldLength = 33;
constexpr std::size_t kStateAt = 14;
// Two records of 8 digits, at 17 to 24 and 25 to 32, which end exactly at kFieldLength.
constexpr std::size_t kSupplyAt[] = {17, 25};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `count` hexadecimal digits at `at` as a number; false for a non-digit.
bool Hex(const std::string& text, std::size_t at, std::size_t count, std::uint32_t& out) {
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // There is no bounds check here: Read has already held the field to 33 characters.
    const int digit = HexDigit(text[at + i]);
    if (digit < 0) return false;
    out = out << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// Bits `first` to `last` of a record, bit 0 the highest.
int Bits(std::uint32_t record, int first, int last) {
  // In the record C180024B, bits 8 to 12 are shifted down by 19 and masked with 31, which gives
  // 16; bits 24 to 31 are 4B, or 75.
  return static_cast<int>(record >> (31 - last) & ((1u << (last - first + 1)) - 1));
}

}  // namespace

namespace {

bool Read(const std::string& deviceID, DMDiscPrinterStatus& out, std::string& error) {
  const std::string id = deviceID.substr(0, kDMDiscPrinterMaxDeviceIDBytes);
  // With its semicolon the key cannot match the tail of a longer key, such as CLS:.
  const std::size_t key = id.find(";S:");
  if (key == std::string::npos) {
    error = "no status field";
    return false;
  }
  const std::size_t start = key + 3;
  std::size_t end = id.find(';', start);
  if (end == std::string::npos) end = id.size();
  const std::string field = id.substr(start, end - start);
  if (field.size() != kFieldLength) {
    error = "a status field of " + std::to_string(field.size()) + " characters, not 33";
    return false;
  }
  std::uint32_t state = 0;
  if (!Hex(field, kStateAt, 2, state)) {
    error = "the printer state is not hexadecimal";
    return false;
  }
  out.printerState = static_cast<int>(state);
  for (std::size_t at : kSupplyAt) {
    std::uint32_t record = 0;
    if (!Hex(field, at, 8, record)) {
      error = "supply record at " + std::to_string(at) + " is not hexadecimal";
      return false;
    }
    DMDiscPrinterSupply supply;
    const int color = Bits(record, 2, 7);
    if (color != 1 && color != 2) {
      error = "supply record at " + std::to_string(at) + ": colour code " + std::to_string(color);
      return false;
    }
    supply.color = color == 1 ? "kPenColorK" : "kPenColorCMY";
    supply.id = Bits(record, 8, 12);
    supply.state = Bits(record, 16, 17);
    supply.percent = Bits(record, 24, 31);
    if (supply.percent > 100) {
      error = "supply record at " + std::to_string(at) + ": level " + std::to_string(supply.percent) + " %";
      return false;
    }
    out.supplies.push_back(supply);
  }
  error.clear();
  return true;
}

}  // namespace

bool DMReadDiscPrinterStatus(const std::string& deviceID, DMDiscPrinterStatus& out, std::string& error) {
  DMDiscPrinterStatus read;
  const bool ok = Read(deviceID, read, error);
  // A bad second record fails after the first was already added, hence the fresh status.
  out = ok ? std::move(read) : DMDiscPrinterStatus();  // nothing of a refused field
  return ok;
}
