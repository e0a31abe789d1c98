/*
 * Checks SNMP version 1 messages on byte arrays, then small helpers for addresses, locks and
 * sockets; nothing is sent. A formatted request is compared with one written out by hand. Replies
 * are built from the inside out: Binding wraps a value, Response wraps the bindings, and
 * DecodeValue returns the decoded text or the error text for the table to compare. The last test
 * works on the process's real descriptors, so its order of opening and closing matters.
 */
#include <qvkrip/ResourceMgr.h>
#include <qvkrip/SnmpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

using namespace QV::SNMP_Printing;

namespace {

using Bytes = std::vector<std::uint8_t>;

const IPAddress kAnyLocal{0, 1};

// GET 1.3.6.1.2.1.1.5.0, community "public", request 0x1234, SNMPv1.
const Bytes kSysNameRequest = {0x30, 0x27, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
                               0x1A, 0x02, 0x02, 0x12, 0x34, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30,
                               0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00};

TEST(SnmpSupport, FormatsAGetRequest) {
  SnmpPlusPlus snmp(kSnmpVersion1, "public", kAnyLocal);
  std::uint8_t buffer[4096];
  unsigned length = 0;
  snmp.formatOidRequest("1.3.6.1.2.1.1.5.0", 0x1234, buffer, sizeof buffer, length);
  EXPECT_EQ(Bytes(buffer, buffer + length), kSysNameRequest);

  // One byte short: refused, the size needed told.
  length = 0;
  try {
    snmp.formatOidRequest("1.3.6.1.2.1.1.5.0", 0x1234, buffer, 40, length);
    ADD_FAILURE() << "no refusal";
  } catch (const ThreadSafeException& e) {
    EXPECT_STREQ(e.what(), "Can't store SNMP message in buffer provided!");
  }
  EXPECT_EQ(length, 41u);
  // The first two numbers share one byte as 40 * first + second, so 1.3 becomes 43, or 0x2B. Hence
  // at least two are needed, the first is at most 2, and the second stays below 40 after a leading
  // 1. The last entry holds a number beyond 32 bits.
  for (const char* bad : {"", "1", "1.3.", "1.x.6", "3.1", "1.40", "1.3.6.99999999999"}) {
    try {
      snmp.formatOidRequest(bad, 1, buffer, sizeof buffer, length);
      ADD_FAILURE() << bad;
    } catch (const ThreadSafeException& e) {
      EXPECT_STREQ(e.what(), "Problem with SNMP message preparation") << bad;
    }
  }
}

// A response message: version, the PDU's bindings as given.
Bytes Response(std::uint8_t version, const Bytes& bindings) {
  // The inner lengths are written as single bytes, which BER reads as plain lengths only below
  // 128, so test bindings must stay small. Two bindings of 26 and 15 bytes give a pdu of 12 + 41 =
  // 53.
  Bytes pdu = {0x02, 0x02, 0x12, 0x34, 0x02, 0x01,
               0x00, 0x02, 0x01, 0x00, 0x30, static_cast<std::uint8_t>(bindings.size())};
  for (std::uint8_t b : bindings)
    pdu.push_back(b);
  Bytes message = {
      0x02, 0x01, version, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA2, static_cast<std::uint8_t>(pdu.size())};
  for (std::uint8_t b : pdu)
    message.push_back(b);
  Bytes out = {0x30, 0x81, static_cast<std::uint8_t>(message.size())};  // long-form length
  for (std::uint8_t b : message)
    out.push_back(b);
  return out;
}

Bytes Binding(const Bytes& value) {
  Bytes b = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};
  for (std::uint8_t v : value)
    b.push_back(v);
  Bytes out = {0x30, static_cast<std::uint8_t>(b.size())};
  for (std::uint8_t v : b)
    out.push_back(v);
  return out;
}

std::string DecodeValue(const Bytes& message, unsigned size = 64) {
  SnmpPlusPlus snmp(kSnmpVersion1, "public", kAnyLocal);
  // One byte more than the decoder is told about, as a guard: with size 4, "Disc" fills bytes 0 to
  // 3 and byte 4 must still be 0xEE.
  std::vector<std::uint8_t> value(size + 1, 0xEE);
  unsigned length = 999;
  try {
    snmp.decodeOidResponse("1.3.6.1.2.1.1.5.0", message.data(), static_cast<unsigned>(message.size()), value.data(),
                           size, length);
  } catch (const ThreadSafeException& e) {
    return std::string("error: ") + e.what();
  }
  if (value[size] != 0xEE) return "wrote past the buffer";
  return std::string(value.begin(), value.begin() + length);
}

TEST(SnmpSupport, DecodesTheFirstBindingOfAResponse) {
  const Bytes name = {0x04, 0x0C, 'D', 'i', 's', 'c', ' ', 'P', 'r', 'i', 'n', 't', 'e', 'r'};
  Bytes twoBindings = Binding(name);
  Bytes second = Binding({0x04, 0x01, 'x'});
  for (std::uint8_t b : second)
    twoBindings.push_back(b);
  Bytes trailing = Response(0, Binding(name));
  trailing.push_back(0);
  Bytes cut = Response(0, Binding(name));
  cut.pop_back();
  Bytes huge = Response(0, Binding(name));
  // The four bytes after 0x84 are now read as the length: the old length 51 (0x33) and the start
  // of the version field, 02 01 00, together 0x33020100.
  huge[1] = 0x84;  // a four-byte length far beyond the message

  struct Row {
    Bytes message;
    unsigned size;
    std::string result;
  } rows[] = {
      {Response(0, Binding(name)), 64, "Disc Printer"},
      {Response(0, twoBindings), 64, "Disc Printer"},
      {Response(0, Binding(name)), 4, "Disc"},  // at most the buffer's size
      {Response(1, Binding(name)), 64, "error: Unsupported SNMP version!!"},
      {Response(0, {}), 64, "error: Can't extract variable binding data!"},
      {Response(0, Binding({0x02, 0x01, 0x07})), 64, "error: Can't extract OID value!"},
      {trailing, 64, "error: Can't extract SNMP message!"},
      {cut, 64, "error: Can't extract SNMP message!"},
      {huge, 64, "error: Can't extract SNMP message!"},
      {{}, 64, "error: Can't extract SNMP message!"},
      {kSysNameRequest, 64, "error: Can't extract OID value!"},  // a request's NULL value
  };
  for (const Row& row : rows)
    EXPECT_EQ(DecodeValue(row.message, row.size), row.result);
}

TEST(SnmpSupport, AddressesLocksAndSockets) {
  EXPECT_EQ(getPrintableAddress(0xC0A80114), "192.168.1.20");
  std::ostringstream out;
  out << IPAddress{0xC0A80114, 1};
  EXPECT_EQ(out.str(), "192.168.1.20");

  struct Counting {
    int locks = 0, unlocks = 0;
    void Lock() { ++locks; }
    void Unlock() { ++unlocks; }
  } holder;
  {
    // A null holder is allowed and results in no calls. The other object locks once when
    // constructed; after finished() its destructor must not unlock again, so both counts end at 1.
    StackCalls<Counting, &Counting::Lock, &Counting::Unlock> none(nullptr);
    StackCalls<Counting, &Counting::Lock, &Counting::Unlock> held(&holder);
    held.finished();
    EXPECT_EQ(holder.unlocks, 1);
  }
  EXPECT_EQ(holder.locks, 1);
  EXPECT_EQ(holder.unlocks, 1);

  // A second close leaves a descriptor that took the same number alone.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  SocketMgr socket;
  // The manager now owns the read end, so the test doesn't close fds[0] itself.
  socket.set(fds[0]);
  socket.close();
  EXPECT_EQ(socket.get(), -1);
  // open takes the lowest free number, normally the one fds[0] had. If the second close acted on
  // the old number again, it would shut this descriptor and F_GETFD would return -1.
  int reused = ::open("/dev/null", O_RDONLY);
  socket.close();
  EXPECT_NE(::fcntl(reused, F_GETFD), -1);
  ::close(reused);
}

}  // namespace
