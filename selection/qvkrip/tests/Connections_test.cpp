// The print connections and the printer object's connection side against
// listeners on the loopback interface.
#include <qvkrip/Reachability.h>
#include <qvkrip/SnmpTcpPrinter.h>
#include <qvkrip/SocketConnectionAsync.h>
#include <qvkrip/WendrelConnection.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace QV::SNMP_Printing;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The values step by 131 modulo 251 (seed 0 gives 0, 131, 11, ...), so neighbouring bytes differ
// and the sequence repeats only after 251 bytes. A lost, doubled or swapped byte therefore shows
// up in a comparison, which a constant fill would hide.
Bytes Pattern(size_t length, unsigned seed) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) % 251);
  return bytes;
}

// A listener on 127.0.0.1 and the one peer it accepts.
class Peer {
 public:
  Peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small window, so that a few megabytes outlast the socket buffers.
    int window = 64 << 10;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    // The port stays zero, so the system picks a free one and tests do not collide; getsockname()
    // reads it back after the bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no listener";
    port_ = ntohs(address.sin_port);
  }
  ~Peer() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
  }
  int port() const { return port_; }
  // Blocks until a connection is there, and does nothing when one was already accepted. The listen
  // queue completes a client's connect() by itself, so a test can connect first and accept later
  // on the same thread. The reading methods call this themselves.
  void accept() {
    if (peer_ < 0) peer_ = ::accept(listener_, nullptr, nullptr);
  }
  // Reads until `count` bytes came in all (or 10 s passed).
  Bytes read(size_t count) {
    accept();
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A quiet moment is not the end: a keeper trickles a byte per idle
    // interval, and a loaded machine stretches the interval.
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd in{peer_, POLLIN, 0};
      int ready = ::poll(&in, 1, 100);
      if (ready == 0) continue;
      // Asks for no more than is still missing, so bytes beyond `count` stay in the socket for the
      // next read.
      if (ready < 0 || !readOnce(&got, count - got.size(), 0)) break;
    }
    return got;
  }
  // What arrives within `milliseconds`.
  Bytes readFor(int milliseconds) {
    accept();
    Bytes got;
    // The time limit applies to each wait and not to the whole call: a steady stream keeps the
    // loop going, and the first quiet spell of that length, an error or the end of the stream
    // stops it.
    while (readOnce(&got, 1 << 20, milliseconds)) {
    }
    return got;
  }
  // Everything up to the end of the stream.
  Bytes readToEnd() {
    accept();
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd in{peer_, POLLIN, 0};
      // A quiet 100 ms is not the end of the stream; only recv() or the deadline ends the loop.
      if (::poll(&in, 1, 100) <= 0) continue;
      std::uint8_t buffer[65536];
      ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  void closePeer() {
    ::close(peer_);
    // Marks the peer as gone, so that the destructor does not close the same number twice.
    peer_ = -1;
  }

 private:
  // Appends one chunk to `got`. False stands for a time-out, an error and the end of the stream
  // alike, so callers that must tell them apart poll for themselves.
  bool readOnce(Bytes* got, size_t most, int milliseconds) {
    pollfd in{peer_, POLLIN, 0};
    if (::poll(&in, 1, milliseconds) <= 0) return false;
    std::uint8_t buffer[65536];
    // One call takes at most 65536 bytes, even when `most` is larger.
    ssize_t n = ::recv(peer_, buffer, std::min(most, sizeof buffer), 0);
    if (n <= 0) return false;
    got->insert(got->end(), buffer, buffer + n);
    return true;
  }
  int listener_ = -1;
  // -1 until a connection is accepted, and again after closePeer().
  int peer_ = -1;
  int port_ = 0;
};

// Returns the message of the exception, or a fixed text when none came, so that a missing
// exception fails the comparison with a readable difference. Exceptions of unrelated types pass
// through and fail the test.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const ThreadSafeException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Waits (at most 10 s) until `state` holds.
bool Eventually(const std::function<bool()>& state) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the clock, so a state that already holds returns without a
  // pause.
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// One hour in microseconds. The keeper then sends nothing during a test, so bytes that arrive come
// from send(), flush() or close(). The LL suffix matters, as 3600000000 does not fit a 32-bit int.
constexpr long long kNeverIdle = 3600LL * 1000000;

// Each row gives the writes and the bytes that must have left before a flush. On overflow that is
// the total less 16: 10000 + 500 - 16 = 10484. For {10235, 10} the buffer keeps its last 6 bytes
// and the 10 new ones, so 10245 - 16 = 10229 leave. In {10000, 500, 100} the last write fits again
// behind the 16 held back, so the count stays at 10484.
TEST(WendrelConnection, HoldsBackTheEndOfTheStreamUntilFlush) {
  struct Row {
    std::vector<int> writes;
    size_t before;  // bytes the printer sees before the flush
  } rows[] = {
      {{100}, 0},
      {{10000, 500}, 10484},       // overflow: all but the last 16 bytes leave at once
      {{10239}, 0},                // a full buffer less one byte stays
      {{10239, 1}, 10224},         // one more overflows
      {{10235, 10}, 10229},        // a short write keeps the buffer's end and itself
      {{10000, 500, 100}, 10484},  // the held-back 16 and 100 more stay
      {{10230, 16}, 10230},        // a write of exactly 16 keeps itself whole
      {{30000}, 29984},            // one write longer than the buffer
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.writes));
    Peer peer;
    WendrelConnection connection(kNeverIdle);
    EXPECT_EQ(connection.connect("127.0.0.1", peer.port()), 0);
    Bytes stream;
    for (int length : row.writes) {
      // Seeded with the stream position, so that each write has its own pattern and writes sent in
      // the wrong order are noticed.
      Bytes data = Pattern(static_cast<size_t>(length), static_cast<unsigned>(stream.size()));
      connection.send(data.data(), length);
      stream.insert(stream.end(), data.begin(), data.end());
    }
    Bytes seen = peer.read(row.before);
    // Allows extra time for bytes that should have stayed in the buffer; without it, leaving too
    // early would go unseen.
    Bytes more = peer.readFor(50);
    seen.insert(seen.end(), more.begin(), more.end());
    EXPECT_EQ(seen.size(), row.before);
    connection.flush();
    Bytes rest = peer.read(stream.size() - seen.size());
    seen.insert(seen.end(), rest.begin(), rest.end());
    connection.close();
    // The flush has already emptied the buffer, so anything that close() sent again would appear
    // here and break the comparison.
    rest = peer.readToEnd();
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_TRUE(seen == stream) << seen.size() << " of " << stream.size() << " bytes, in order";
  }
}

TEST(WendrelConnection, TricklesOnePendingByteEachIdleInterval) {
  Peer peer;
  WendrelConnection connection(50000);  // 50 ms
  connection.connect("127.0.0.1", peer.port());
  Bytes data = Pattern(100, 7);
  connection.send(data.data(), 100);
  // Nothing overflows and nothing is flushed, so these bytes can come only from the keeper, one
  // per 50 ms: about 150 ms for three.
  Bytes seen = peer.read(3);
  ASSERT_GE(seen.size(), 3u);
  Bytes more = peer.readFor(5);
  seen.insert(seen.end(), more.begin(), more.end());
  // The limit is far above the few bytes expected, which leaves room for a slow machine, and still
  // below the 100 that a whole buffer would bring.
  EXPECT_LT(seen.size(), 50u) << "the keeper sends one byte per interval, not the buffer";
  // The keeper has moved the send position past its bytes, so the flush must start after them;
  // starting at the front would double them.
  connection.flush();
  connection.close();
  Bytes rest = peer.readToEnd();
  seen.insert(seen.end(), rest.begin(), rest.end());
  EXPECT_TRUE(seen == data) << seen.size() << " bytes: each once, in order";

  // The 16 bytes held back after an overflow trickle out the same way.
  Peer second;
  WendrelConnection held(50000);
  held.connect("127.0.0.1", second.port());
  Bytes big = Pattern(10300, 3);
  held.send(big.data(), 10300);
  // Of 10300 bytes, 10284 leave at once by the overflow and 16 are held back, so the last two of
  // these 10286 must come from the keeper.
  Bytes got = second.read(10284 + 2);
  EXPECT_EQ(got.size(), 10286u);
  held.close();
  rest = second.readToEnd();
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_TRUE(got == big);
}

TEST(WendrelConnection, ArgumentsAndConnectionErrors) {
  WendrelConnection idle;
  idle.close();  // never connected: nothing
  EXPECT_FALSE(idle.isConnected());
  char byte = 'x';
  EXPECT_EQ(Raised([&] { idle.send(&byte, 1); }), "There is no active connection to a host");
  EXPECT_EQ(Raised([&] { idle.flush(); }), "There is no active connection to a host");
  // No route (a broadcast address), and nobody listening.
  EXPECT_EQ(Raised([&] { idle.connect("255.255.255.255", 9100); }), "255.255.255.255 is not available");
  Peer closed;
  int unused = closed.port();
  {
    // The inner scope ends before the connect below, so the port was real but its listener is
    // closed and the connection is refused.
    Peer gone;
    unused = gone.port();
  }
  try {
    idle.connect("127.0.0.1", unused);
    ADD_FAILURE() << "connected to a closed port";
  } catch (const HostNotAvailableException& e) {
    EXPECT_STREQ(e.what(), "127.0.0.1 is not available");
  }
  // A failed connect must leave no socket behind that would make the object look connected.
  EXPECT_FALSE(idle.isConnected());

  Peer peer;
  WendrelConnection connection(kNeverIdle);
  connection.connect("localhost", peer.port());  // by name
  // A null buffer is accepted as long as the length is zero.
  connection.send(nullptr, 0);
  EXPECT_EQ(Raised([&] { connection.send(nullptr, 5); }), "Non-zero buffer size, with a NULL buffer!");
  EXPECT_EQ(Raised([&] { connection.send(&byte, -1); }), "Negative buffer size!");
  connection.send("abc", 3);
  // No flush comes before: close() itself must deliver the three buffered bytes, and the second
  // call must find nothing to do.
  connection.close();
  connection.close();
  EXPECT_EQ(peer.readToEnd(), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(Raised([&] { connection.send(&byte, 1); }), "There is no active connection to a host");
}

TEST(WendrelConnection, APeerThatClosesGivesAWriteError) {
  Peer peer;
  WendrelConnection connection(kNeverIdle);
  connection.connect("127.0.0.1", peer.port());
  peer.accept();
  peer.closePeer();
  // Longer than the buffer, so each send() writes to the socket straight away and a failure
  // surfaces there, not at a later flush.
  Bytes data = Pattern(20000, 1);
  std::string error;
  // The first writes can still succeed, because the system learns that the peer is gone only from
  // its answer to them. The loop stops at the first error.
  for (int i = 0; i < 100 && error.empty(); ++i) {
    try {
      connection.send(data.data(), 20000);
    } catch (const ThreadSafeException& e) {
      error = e.what();
    }
  }
  // A write to a closed peer is an error, not a signal that ends the
  // process.
  EXPECT_EQ(error, "Error detected while trying to writev data!");
  // Its flush fails too; close() still wakes the keeper and returns at once
  // instead of at the end of the keeper's idle interval.
  connection.close();
  EXPECT_FALSE(connection.isConnected());
}

TEST(SocketConnectionAsync, SendsInTheBackground) {
  Peer peer;
  SocketConnectionAsync connection;
  EXPECT_EQ(connection.getState(), kAsyncIdle);
  EXPECT_EQ(connection.getLastSendError(), 0);
  // Nothing is under way, so there is nothing to cancel; this holds before a connection exists
  // too.
  EXPECT_FALSE(connection.cancelSend());
  char byte = 'x';
  EXPECT_EQ(Raised([&] { connection.send(&byte, 1); }), "There is no active connection to a host");
  EXPECT_EQ(connection.connect("127.0.0.1", peer.port()), 1);
  peer.accept();

  // More than the loopback socket buffers hold: the transfer waits for the
  // printer to read.
  Bytes data = Pattern(8 << 20, 5);
  connection.send(data.data(), static_cast<int>(data.size()));
  int state = connection.getState();
  // Both states are right, depending on whether the helper thread has already taken the transfer.
  EXPECT_TRUE(state == kAsyncQueued || state == kAsyncSending) << state;
  EXPECT_EQ(Raised([&] { connection.send(&byte, 1); }), "Can't call send() with the current state!");
  EXPECT_TRUE(Eventually([&] { return connection.getState() == kAsyncSending; }));
  EXPECT_EQ(Raised([&] { connection.send(&byte, 1); }), "Can't call send() with the current state!");

  Bytes seen;
  // The peer has to read on another thread: flush() returns only when the socket has taken the
  // whole transfer, and that cannot happen until somebody empties the window.
  std::thread reader([&] { seen = peer.read(data.size()); });
  connection.flush();
  EXPECT_EQ(connection.getState(), kAsyncIdle);
  EXPECT_EQ(connection.getLastSendError(), 0);
  // Joined before `seen` is compared, as the reader writes to it until then.
  reader.join();
  EXPECT_TRUE(seen == data);
  EXPECT_FALSE(connection.cancelSend());

  // The next transfer is accepted; close waits for it.
  connection.send("end", 3);
  // close() runs beside the read, so the peer can drain the stream while close() waits for the
  // transfer; the end of the stream comes from its shutdown.
  std::thread closer([&] { connection.close(); });
  Bytes tail = peer.readToEnd();
  closer.join();
  EXPECT_EQ(tail, (Bytes{'e', 'n', 'd'}));
  EXPECT_FALSE(connection.isConnected());
  connection.close();
}

TEST(SocketConnectionAsync, CancelStopsTheTransfer) {
  Peer peer;
  SocketConnectionAsync connection;
  connection.connect("127.0.0.1", peer.port());
  peer.accept();
  Bytes data = Pattern(8 << 20, 9);
  connection.send(data.data(), static_cast<int>(data.size()));
  // Waits until the helper is writing, so that the cancel meets a transfer partly on its way and
  // not one still in the queue.
  ASSERT_TRUE(Eventually([&] { return connection.getState() == kAsyncSending; }));
  EXPECT_TRUE(connection.cancelSend());
  EXPECT_EQ(connection.getState(), kAsyncCancelled);
  // Cancelling again is allowed and reports true, as the cancelled state still stands.
  EXPECT_TRUE(connection.cancelSend());
  EXPECT_EQ(Raised([&] { connection.flush(); }), "Problems detected while flushing data!");
  // The state stays cancelled because cancelSend() does not wake the helper; the next send() moves
  // it on.
  EXPECT_EQ(connection.getState(), kAsyncCancelled);

  // The cancelled bytes that had not left never do, also while the printer
  // reads on; the next transfer is accepted.
  Bytes seen = peer.readFor(200);
  EXPECT_LT(seen.size(), data.size());
  connection.send("end", 3);
  std::thread closer([&] { connection.close(); });
  Bytes rest = peer.readToEnd();
  seen.insert(seen.end(), rest.begin(), rest.end());
  closer.join();
  ASSERT_GE(seen.size(), 3u);
  ASSERT_LT(seen.size(), data.size());
  EXPECT_EQ(Bytes(seen.end() - 3, seen.end()), (Bytes{'e', 'n', 'd'}));
  // What precedes the closing "end" must be an unbroken start of the cancelled data: the transfer
  // may stop anywhere, but may not skip, repeat or resume.
  EXPECT_TRUE(std::equal(seen.begin(), seen.end() - 3, data.begin()));
}

TEST(SocketConnectionAsync, APeerThatClosesEndsTheTransferWithItsError) {
  Peer peer;
  SocketConnectionAsync connection;
  connection.connect("127.0.0.1", peer.port());
  Bytes data = Pattern(8 << 20, 2);
  connection.send(data.data(), static_cast<int>(data.size()));
  // Proves that the transfer is under way before the peer closes. Much of the 8 MiB is then still
  // unsent, so a later write has to fail.
  EXPECT_EQ(peer.read(1000).size(), 1000u);
  peer.closePeer();
  ASSERT_TRUE(Eventually([&] { return connection.getState() == kAsyncIdle; }));
  int error = connection.getLastSendError();
  // Which error comes depends on timing: a reset from the peer gives ECONNRESET, a write after
  // that EPIPE.
  EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
  connection.send("x", 1);  // the connection stays usable
  EXPECT_TRUE(Eventually([&] { return connection.getState() == kAsyncIdle; }));
  connection.close();
  // Stopping the helper leaves this state behind; close() does not return it to idle.
  EXPECT_EQ(connection.getState(), kAsyncStopping);
  EXPECT_EQ(Raised([&] { connection.send("x", 1); }), "There is no active connection to a host");

  SocketConnectionAsync refused;
  Peer gone;
  int port = gone.port();
  {
    // Lives just long enough to obtain a port number on which nobody listens afterwards.
    Peer other;
    port = other.port();
  }
  EXPECT_EQ(Raised([&] { refused.connect("127.0.0.1", port); }), "127.0.0.1 is not available");
  // The helper thread starts before the socket is opened, so a refused connection also has to stop
  // it again; the destructor would otherwise have a thread left to join.
  EXPECT_FALSE(refused.isConnected());
}

// The print port is the caller's, so only the TCP side reaches a listener. Tests that use this
// printer must avoid calls that query SNMP.
SnmpTcpPrinter LoopbackPrinter(int printPort) {
  // No SNMP agent answers there: a request would fail after its time-outs.
  return SnmpTcpPrinter(IPAddress{0x7F000001, 1}, "127.0.0.1", 9, printPort, 1, "public",
                        "1.3.6.1.4.1.11.2.3.9.1.1.7.0");
}

TEST(SnmpTcpPrinter, BuildsItsConnectionOnFirstUse) {
  Peer peer;
  SnmpTcpPrinter printer = LoopbackPrinter(peer.port());
  std::ostringstream description;
  printer.printOnStream(description);
  // Searched for inside the text, because the type name in front of it is implementation-defined.
  EXPECT_NE(description.str().find(": homeaddr=127.0.0.1, ipAddress=127.0.0.1, useAsyncMode=0, SNMP { port=9, ver=1, "
                                   "community=public }, printPort=" +
                                   std::to_string(peer.port()) + ", localStatusOnly=0"),
            std::string::npos)
      << description.str();
  // All three go through the same check, which puts the name of the operation into its message;
  // the loop verifies that each passes its own name.
  for (const char* operation : {"hasWriteCompleted", "cancelWrite", "getLastWriteError"}) {
    std::string raised = Raised([&] {
      if (std::string(operation) == "hasWriteCompleted") printer.hasWriteCompleted();
      if (std::string(operation) == "cancelWrite") printer.cancelWrite();
      if (std::string(operation) == "getLastWriteError") printer.getLastWriteError();
    });
    EXPECT_EQ(raised, std::string("SnmpTcpPrinter::") + operation + "() Not currently connected!");
  }
  // Keeps getStatus() from sending a request that nobody would answer.
  printer.setLocalStatusOnly(true);
  EXPECT_EQ(printer.getStatus(), "");  // no request
  EXPECT_EQ(printer.getNetworkStatusSupported(), kFeatureSupported);
  EXPECT_EQ(printer.getStatusOID(), "1.3.6.1.4.1.11.2.3.9.1.1.7.0");
  EXPECT_TRUE(printer.confirmPrinterModel(""));

  // The arguments are refused before a connection is built, so this call must not make the next
  // one find a connection in place.
  EXPECT_EQ(Raised([&] { printer.sendData(nullptr, 5); }),
            "SnmpTcpPrinter::sendData() Non-zero buffer size, with a NULL buffer!");
  printer.sendData(nullptr, 0);  // builds the kept-alive connection, sends nothing
  EXPECT_EQ(Raised([&] { printer.setAsyncMode(true); }), "Connection is already in place");
  EXPECT_EQ(Raised([&] { printer.connectToPrinter(); }),
            "SnmpTcpPrinter::connectToPrinter() Connection previously built!");
  // The printer is connected now, so the same calls as above get past the first check and fail on
  // the mode instead.
  EXPECT_EQ(Raised([&] { printer.hasWriteCompleted(); }), "SnmpTcpPrinter::hasWriteCompleted() Not in async mode!");
  EXPECT_EQ(Raised([&] { printer.cancelWrite(); }), "SnmpTcpPrinter::cancelWrite() Not in async mode!");
  printer.sendData("label", 5);
  printer.flush();
  EXPECT_EQ(peer.read(5), (Bytes{'l', 'a', 'b', 'e', 'l'}));
  printer.close();
  try {
    // The closed connection object is still held, so sendData() does not build a new one and the
    // connection's own exception comes through.
    printer.sendData("x", 1);
    ADD_FAILURE() << "sent on a closed connection";
  } catch (const NoConnectionException& e) {
    EXPECT_STREQ(e.what(), "There is no active connection to a host");
  }

  Peer asyncPeer;
  SnmpTcpPrinter async = LoopbackPrinter(asyncPeer.port());
  EXPECT_FALSE(async.setAsyncMode(true));
  EXPECT_TRUE(async.asyncModeSet());
  async.sendData("label", 5);
  EXPECT_EQ(asyncPeer.read(5), (Bytes{'l', 'a', 'b', 'e', 'l'}));
  // The peer can have all the bytes before the helper thread has set the state back to idle, so a
  // single look could be too early.
  EXPECT_TRUE(Eventually([&] { return async.hasWriteCompleted(); }));
  EXPECT_EQ(async.getLastWriteError(), 0);
  EXPECT_FALSE(async.cancelWrite());
}

// The range holds 32768 values, so 40000 further calls pass the wrap from 65535 to 32768 at least
// once and visit each value, wherever the counter started.
TEST(SnmpTcpPrinter, RequestIdentifiersRunFrom32768To65535) {
  int previous = SnmpTcpPrinter::getRequestId();
  std::set<int> seen{previous};
  for (int i = 0; i < 40000; ++i) {
    int id = SnmpTcpPrinter::getRequestId();
    ASSERT_TRUE(id >= 32768 && id <= 65535) << id;
    // Each identifier follows the last by one, apart from the wrap at the top; a gap or a repeat
    // fails here with both values shown.
    ASSERT_TRUE(id == previous + 1 || (previous == 65535 && id == 32768)) << previous << " then " << id;
    previous = id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 32768u);
}

}  // namespace
