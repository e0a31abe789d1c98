// The bytes of a file read whole into one data object: the one reader of
// files for the bundle, preference, XML parser and URL resource code.
#include "CFDataPrivate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

CFDataRef __CFDataCreateWithFile(const std::string& path, int* error, size_t maxBytes, bool regularOnly) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
    close(fd);
    *error = S_ISDIR(st.st_mode) || !regularOnly ? EISDIR : EINVAL;
    return nullptr;
  }
  if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) {
    close(fd);
    *error = EFBIG;
    return nullptr;
  }
  // Room for the whole file as it stands, plus one byte to see its end
  // without growing; a file that grows meanwhile is read on in larger steps,
  // up to one byte past the most.
  // The room is not zero-filled: only the bytes read are kept.
  const size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
  __CFDataBytes bytes(st.st_size > 0 && st.st_size < (CFIndex{1} << 30) ? static_cast<size_t>(st.st_size) + 1
                                                                        : std::min(size_t{65536}, limit));
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > maxBytes) break;
      bytes.resize(std::min(bytes.size() * 2, limit));
    }
    ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      close(fd);
      return nullptr;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  if (used > maxBytes) {
    *error = EFBIG;
    return nullptr;
  }
  bytes.resize(used);
  CFDataRef data = __CFDataCreateTakingBytes(std::move(bytes));
  *error = data != nullptr ? 0 : ENOMEM;
  return data;
}
