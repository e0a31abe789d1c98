/*
 * Checks SLP version 1 encoding and decoding on plain byte arrays, with no socket involved. The
 * request test compares a whole message with its expected bytes, then offers a buffer one byte
 * short. For replies, Reply builds a message whose header fields can be set wrong, and Decode
 * turns either the resulting map or the exception text into one string, so a single table can hold
 * both outcomes.
 */
#include <qvkrip/SlpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace QV::SNMP_Printing;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SlpV1Support, EncodesTheAttributeRequest) {
  SlpV1Support slp;
  std::uint8_t buffer[4096];
  unsigned written = 0;
  slp.encodeAttribRequest("x-qvnp-discover", 0x9A3C, buffer, sizeof buffer, written);
  // The header takes 16 bytes, numbers high byte first: 0x2C is the length of the whole message,
  // 0x9A3C the identifier passed in, and 0x18 the length of the service string, 8 + 15 + 1 = 24.
  // With the four zero bytes after the string, 16 + 24 + 4 gives 44.
  Bytes expected = {0x01, 0x06, 0x00, 0x2C, 0x00, 0x00, 0x65, 0x6E, 0x00, 0x03, 0x9A, 0x3C, 0x00, 0x00, 0x00, 0x18};
  for (char c : std::string("service:x-qvnp-discover:"))
    expected.push_back(static_cast<std::uint8_t>(c));
  expected.insert(expected.end(), {0x00, 0x00, 0x00, 0x00});
  ASSERT_EQ(written, 44u);
  EXPECT_EQ(Bytes(buffer, buffer + written), expected);

  // One byte short: nothing is written, the length needed is told.
  std::uint8_t small[43] = {};
  // The first call left 44 here; without the reset the check after the refusal would pass even if
  // nothing were stored.
  written = 0;
  try {
    slp.encodeAttribRequest("x-qvnp-discover", 0x9A3C, small, sizeof small, written);
    ADD_FAILURE() << "no refusal";
  } catch (const ThreadSafeException& e) {
    EXPECT_STREQ(e.what(), "SlpV1Support::encodeAttribRequest() Provided buffer is too short!");
  }
  EXPECT_EQ(written, 44u);
  EXPECT_EQ(Bytes(small, small + sizeof small), Bytes(43, 0));
}

// A reply: the header fields, then `attributes`; the length field counts the
// whole message unless given.
Bytes Reply(const std::string& attributes, std::uint8_t version = 1, std::uint8_t function = 7,
            std::uint8_t dialect = 0, const char* language = "en", std::uint16_t error = 0, int length = -1) {
  Bytes out = {version,
               function,
               0,
               0,
               0x20,
               dialect,
               static_cast<std::uint8_t>(language[0]),
               static_cast<std::uint8_t>(language[1]),
               0,
               3,
               0x12,
               0x34,
               static_cast<std::uint8_t>(error >> 8),
               static_cast<std::uint8_t>(error),
               static_cast<std::uint8_t>(attributes.size() >> 8),
               static_cast<std::uint8_t>(attributes.size())};
  for (char c : attributes)
    out.push_back(static_cast<std::uint8_t>(c));  // (insert upsets gcc's bounds check)
  unsigned total = length < 0 ? static_cast<unsigned>(out.size()) : static_cast<unsigned>(length);
  out[2] = static_cast<std::uint8_t>(total >> 8);
  out[3] = static_cast<std::uint8_t>(total);
  return out;
}

std::string Decode(const Bytes& reply) {
  SlpV1Support slp;
  // The stale entry shows whether the decoder empties the map it is given. Left in place it would
  // appear as [stale=x] on success or as " (map kept)" on failure, and no expected result has
  // either.
  std::map<std::string, std::string> attributes{{"stale", "x"}};
  try {
    slp.decodeAttribReply("x-qvnp-discover", reply.data(), static_cast<unsigned>(reply.size()), attributes);
  } catch (const ThreadSafeException& e) {
    return std::string("error: ") + e.what() + (attributes.empty() ? "" : " (map kept)");
  }
  std::string out;
  for (const auto& [name, value] : attributes)
    out += "[" + name + "=" + value + "]";
  return out;
}

// The expected texts also fix the order of checks: 15 zero bytes carry a wrong version too, yet
// the short header is reported. For "&#321;", 321 - 256 = 65, the code of 'A'.
TEST(SlpV1Support, DecodesAttributeReplies) {
  const std::string bad = "error: SlpV1Support::decodeAttribReply() ";
  struct Row {
    Bytes reply;
    std::string result;
  } rows[] = {
      {Reply("(a=1)(b)(a=2)"), "[a=1][b=]"},  // the first value of a name stays
      {Reply("(x=A&#59;B)"), "[x=A;B]"},
      {Reply("(x=&#321;)"), "[x=A]"},       // the low 8 bits of the number
      {Reply("(k=a&b&#x)"), "[k=a&b&#x]"},  // no number: the ampersand stays
      {Reply("(model=Disc Printer)(serial)"), "[model=Disc Printer][serial=]"},
      {Reply(""), ""},
      {Bytes(15, 0), bad + "Invalid response data provided."},
      {Reply("(a)", 2), bad + "Unsupported SLP version in response"},
      {Reply("(a)", 1, 6), bad + "Unexpected SLP function code in response"},
      {Reply("(a)", 1, 7, 0, "en", 0, 20), bad + "Encoded SLP response length doesn't match value specified"},
      {Reply("(a)", 1, 7, 1), bad + "Unexpected SLP dialect in response"},
      {Reply("(a)", 1, 7, 0, "de"), bad + "Unexpected SLP language code in response"},
      {Reply("(a)", 1, 7, 0, "en", 5), bad + "Error reported back in SLP attribute reply"},
      {Reply("a=1)"), bad + "Incorrect leading character on SLP attribute packaging"},
      {Reply("(a=1"), bad + "Incorrect trailing character on SLP attribute packaging"},
      {Reply("(a=&#59)"), bad + "Invalid encoding of a special character sequence in SLP response"},
      {Reply("(a=&#5"), bad + "Invalid encoding of a special character sequence in SLP response"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Decode(row.reply), row.result);
  // A list length without the list: the leading character is missing.
  Bytes noList = Reply("");
  // This is the low byte of the list length. The total length field still says 16, the true size,
  // so that check passes and decoding gets as far as the list.
  noList[15] = 4;
  EXPECT_EQ(Decode(noList), bad + "Incorrect leading character on SLP attribute packaging");
}

}  // namespace
