/*
 * Reads a regular file whole into a string, refusing one that is larger than the caller's limit.
 */
#include <usb/BoundedFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trvusb {

bool ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; fstat then refuses it as not
  // regular.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(maxBytes)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return true;
}

}  // namespace trvusb
