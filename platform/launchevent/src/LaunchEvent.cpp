// Encoding: "TRVE", a version byte (1), class and ID (four bytes each), a
// 16-bit parameter count, then per parameter its keyword and type (four
// bytes each), a 32-bit length and the data. A list's data is a 16-bit item
// count and per item a type (a text type), a 32-bit length and the text.
// Integers are big-endian.
#include "LaunchEvent/LaunchEvent.h"

#include <cstring>
#include <stdexcept>

namespace launchevent {

namespace {

constexpr char kMagic[4] = {'T', 'R', 'V', 'E'};
constexpr std::uint8_t kVersion = 1;

void PutCode(std::string& out, std::string_view code) {
  // The format stores codes without a length, so another size would shift every byte after it.
  if (code.size() != 4) throw std::invalid_argument("a code or keyword is four characters");
  out.append(code);
}

// High byte first: 0x0102 becomes 01 02. Only the low 16 bits are written, so a count must stay
// below 65536.
void Put16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

// Shifts by 24, 16, 8 and 0: 300 becomes 00 00 01 2C.
void Put32(std::string& out, std::size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool IsTextType(std::string_view type) { return type == kTypeText || type == kTypeUTF8; }

// A cursor over the input that never reads past its end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  bool Bytes(std::size_t count, std::string& out) {
    // Compares against what is left instead of adding to the pointer, so a huge count cannot wrap
    // round. On failure the cursor stays where it was.
    if (count > left_) return false;
    out.assign(reinterpret_cast<const char*>(data_), count);
    data_ += count;
    left_ -= count;
    return true;
  }
  bool Code(std::string& out) {
    if (!Bytes(4, out)) return false;
    for (char c : out) {
      // Printable ASCII only. A byte from 0x80 up fails whether char is signed (then it is below
      // 0x20) or unsigned (then it is above 0x7E).
      if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
  }
  bool U16(std::size_t& out) {
    if (left_ < 2) return false;
    out = (std::size_t{data_[0]} << 8) | data_[1];
    data_ += 2;
    left_ -= 2;
    return true;
  }
  bool U32(std::size_t& out) {
    if (left_ < 4) return false;
    // Widened before the shift, since a byte promoted to int could reach the sign bit when moved
    // by 24.
    out = (std::size_t{data_[0]} << 24) | (std::size_t{data_[1]} << 16) | (std::size_t{data_[2]} << 8) | data_[3];
    data_ += 4;
    left_ -= 4;
    return true;
  }
  std::size_t Left() const { return left_; }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

bool Fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

bool ReadText(Reader& in, const std::string& type, std::string& text, std::string& error) {
  if (!IsTextType(type)) return Fail(error, "a parameter of an unknown type");
  std::size_t length = 0;
  // The length comes from the input; Bytes checks it against the bytes left before it copies, so a
  // false length allocates nothing.
  if (!in.U32(length) || !in.Bytes(length, text)) return Fail(error, "a truncated parameter");
  if (!IsUTF8(text)) return Fail(error, "a text that is not UTF-8");
  return true;
}

}  // namespace

// Decodes each sequence to its code point and tests that. E2 82 AC starts with 2, becomes 0x82,
// then 0x20AC, and passes. An empty text is valid.
bool IsUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      // C0 and C1 could only begin overlong forms, so two-byte leads start at C2 and need no
      // overlong test below.
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      point = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      point = c & 0x07;
    } else {
      return false;
    }
    // The last byte of the sequence must lie inside the text; a sequence cut off at the end is
    // refused before it is read.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF.
    if ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// The pointer goes into `parameters`: AddText or AddList may move the vector's storage and leave
// it dangling.
const Parameter* Event::Find(std::string_view keyword) const {
  for (const Parameter& parameter : parameters) {
    if (parameter.keyword == keyword) return &parameter;
  }
  return nullptr;
}

// The type is not checked here; one that is not a text type is not read back as this text by
// Decode.
void Event::AddText(std::string_view keyword, std::string_view text, std::string_view type) {
  parameters.push_back(Parameter{std::string(keyword), std::string(type), std::string(text), {}});
}

void Event::AddList(std::string_view keyword, std::vector<std::string> items) {
  parameters.push_back(Parameter{std::string(keyword), std::string(kTypeList), {}, std::move(items)});
}

// Does not apply the decoder's bounds, so an event above them encodes but is refused on arrival.
// The fixed part takes 15 bytes (4+1+4+4+2); one parameter with the text "abc" adds 4+4+4+3, 30 in
// all.
std::string Encode(const Event& event) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(static_cast<char>(kVersion));
  PutCode(out, event.eventClass);
  PutCode(out, event.eventID);
  Put16(out, event.parameters.size());
  for (const Parameter& parameter : event.parameters) {
    PutCode(out, parameter.keyword);
    PutCode(out, parameter.type);
    // Built apart because its length must be written before it.
    std::string data;
    if (parameter.type == kTypeList) {
      Put16(data, parameter.items.size());
      for (const std::string& item : parameter.items) {
        data.append(kTypeUTF8);
        Put32(data, item.size());
        data.append(item);
      }
    } else {
      data = parameter.text;
    }
    Put32(out, data.size());
    out.append(data);
  }
  return out;
}

bool Decode(const std::uint8_t* data, std::size_t size, Event& event, std::string& error) {
  // Clears what the caller passed in. After a failure the event may hold the parameters read so
  // far, so it counts only when the result is true.
  event = Event{};
  if (size > kMaxEventBytes) return Fail(error, "an oversized event");
  Reader in(data, size);
  std::string magic, version;
  if (!in.Bytes(4, magic) || std::memcmp(magic.data(), kMagic, 4) != 0) return Fail(error, "not a launch event");
  if (!in.Bytes(1, version)) return Fail(error, "a truncated event");
  if (static_cast<std::uint8_t>(version[0]) != kVersion) return Fail(error, "a launch event of another version");
  std::size_t count = 0;
  if (!in.Code(event.eventClass) || !in.Code(event.eventID) || !in.U16(count)) return Fail(error, "a truncated event");
  if (count > kMaxParameters) return Fail(error, "an event with too many parameters");
  for (std::size_t p = 0; p < count; ++p) {
    Parameter parameter;
    std::size_t length = 0;
    if (!in.Code(parameter.keyword) || !in.Code(parameter.type)) return Fail(error, "a truncated parameter");
    // A type that is neither list nor text also goes this way, and ReadText refuses it.
    if (parameter.type != kTypeList) {
      if (!ReadText(in, parameter.type, parameter.text, error)) return false;
      event.parameters.push_back(std::move(parameter));
      continue;
    }
    std::size_t items = 0;
    // A list needs at least the 2 bytes of its item count, and must fit in what is left; this
    // keeps the subtraction below from wrapping.
    if (!in.U32(length) || length < 2 || length > in.Left()) return Fail(error, "a truncated parameter");
    // What must be left once the list is read. Items "a" and "bc" take 2+9+10 = 21 bytes; with 30
    // left, `end` is 9.
    const std::size_t end = in.Left() - length;
    // Cannot fail, as at least 2 bytes were just found to be left.
    in.U16(items);
    if (items > kMaxListItems) return Fail(error, "a list with too many items");
    for (std::size_t k = 0; k < items; ++k) {
      std::string type, text;
      if (!in.Code(type)) return Fail(error, "a truncated list");
      // Takes text types only, so a list inside a list is refused.
      if (!ReadText(in, type, text, error)) return false;
      parameter.items.push_back(std::move(text));
    }
    // Items are bounded by the whole input, not by the list's own length; one that runs past the
    // list, or stops short of its end, is caught here.
    if (in.Left() != end) return Fail(error, "a list whose length does not match its items");
    event.parameters.push_back(std::move(parameter));
  }
  if (in.Left() != 0) return Fail(error, "bytes after the event");
  return true;
}

}  // namespace launchevent
