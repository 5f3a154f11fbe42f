#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rorizar {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& error) {
  // Non-blocking, so that a FIFO cannot hold the open until someone writes to it; the kind of
  // file is then judged on what was opened, not on the name, which could change in between.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    error = std::string("the file cannot be opened: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    error = std::string("the file cannot be examined: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a plain file";
    return std::nullopt;
  }
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes) {
    error = "the file has " + std::to_string(status.st_size) + " bytes, more than " +
            std::to_string(maxBytes);
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t read = 0;
  // A file that grows while it is read is still cut at the limit: one byte past it is asked
  // for only to tell.
  for (;;) {
    if (read == bytes.size()) {
      if (bytes.size() > maxBytes) break;
      bytes.resize(bytes.size() + 1);
    }
    const ssize_t got = ::read(file.Get(), bytes.data() + read, bytes.size() - read);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::string("the file cannot be read: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    read += static_cast<std::size_t>(got);
  }
  if (read > maxBytes) {
    error = "the file grew past " + std::to_string(maxBytes) + " bytes while it was read";
    return std::nullopt;
  }
  bytes.resize(read);
  return bytes;
}

}  // namespace rorizar
