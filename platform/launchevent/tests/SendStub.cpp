// Sends one launch event to the socket at the path of its argument; the
// socket tests run it as another user.
#include <cstdio>

#include "LaunchEvent/EventSocket.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  launchevent::Event event{"aevt", "oapp", {}};
  event.AddText("pURI", "socket://192.0.2.1");
  const bool sent = launchevent::SendEvent(argv[1], event);
  std::printf("%s\n", sent ? "sent" : "not sent");
  return 0;
}
