// The bytes of a file read whole into one data object: the one reader of
// files for the bundle, preference, XML parser and URL resource code.
#include "CFDataPrivate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

CFDataRef __CFDataCreateWithFile(const std::string& path, int* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    *error = EISDIR;
    return nullptr;
  }
  // Room for the whole file as it stands, plus one byte to see its end
  // without growing; a file that grows meanwhile is read on in larger steps.
  // The room is not zero-filled: only the bytes read are kept.
  __CFDataBytes bytes(st.st_size > 0 && st.st_size < (CFIndex{1} << 30) ? static_cast<size_t>(st.st_size) + 1
                                                                        : size_t{65536});
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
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
  bytes.resize(used);
  CFDataRef data = __CFDataCreateTakingBytes(std::move(bytes));
  *error = data != nullptr ? 0 : ENOMEM;
  return data;
}
