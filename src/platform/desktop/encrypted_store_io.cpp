/*
 * Reads and replaces files in a folder the caller holds open, so that a reader finds the old
 * content or the complete new content under a name. The write functions differ only in the body
 * they supply; WriteAtomically runs that body on a randomly named temporary, syncs it, renames it
 * into place and syncs the folder. A write cut short can leave its temporary behind, which
 * RemoveTemporaries recognises by name and deletes. File names are resolved against the folder
 * descriptor rather than a path, so moving the folder meanwhile does not redirect them. Failures
 * come back as text in `problem`, and nothing here logs.
 */
#include "platform/desktop/encrypted_store_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace rorizar::store_io {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
// Counted in hex digits, two for each random byte. TemporaryName and IsTemporaryOf both depend on
// it, so changing it makes temporaries left by earlier runs unrecognisable.
constexpr std::size_t kTemporarySuffixSize = 16;

// The temporary sits in the same folder as its target, since a rename cannot cross filesystems.
// Each byte gives its high digit first: 0x3f is appended as "3f".
std::string TemporaryName(const std::string& name) {
  unsigned char random[kTemporarySuffixSize / 2];
  randombytes_buf(random, sizeof random);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = name;
  out.append(kTemporaryInfix);
  for (unsigned char b : random) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xf]);
  }
  return out;
}

// write may take fewer bytes than offered, so the view shrinks by what was accepted and the rest
// is offered again. `error` is set only on failure.
bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int FsyncRetrying(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc;
}

// Renames without ever replacing: an existing target makes it fail with EEXIST. Filesystems that
// cannot do that in one step get a hard link and an unlink, which is just as safe for the target.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These errors mean that the kernel or filesystem lacks the no-replace rename; another one,
  // EEXIST included, is the real answer and goes to the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // linkat also refuses an existing target with EEXIST, so callers see the same result on either
  // route.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
  ::unlinkat(folder, from.c_str(), 0);
  return 0;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // Release leaves -1 in the source, so its destructor does not close the descriptor now owned
    // here.
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string ModeText(mode_t mode) {
  char text[8];
  // The mask drops the file type bits: 0100600 prints as "0600". Four octal digits are the most it
  // can yield, which fits the buffer.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// An existing folder is opened with its mode untouched; only one made here is set to 0700. Missing
// parents are created with the default mode.
std::optional<FileDescriptor> OpenOrCreateFolder(const std::filesystem::path& path,
                                                 std::string& problem) {
  // O_NOFOLLOW concerns the last path component only: a link there is refused, while links among
  // the parents are followed.
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor fd(::open(path.c_str(), kFlags));
  if (fd.Valid()) return fd;
  if (errno != ENOENT) {
    problem = "cannot open folder " + path.string() + ": " +
              (errno == ELOOP || errno == ENOTDIR ? std::string("not a folder") : ErrorText(errno));
    return std::nullopt;
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    problem = "cannot create folder " + path.parent_path().string() + ": " + ec.message();
    return std::nullopt;
  }
  const bool created = ::mkdir(path.c_str(), 0700) == 0;
  // EEXIST means that something appeared under the name since the first open. The second open then
  // decides whether it is usable.
  if (!created && errno != EEXIST) {
    problem = "cannot create folder " + path.string() + ": " + ErrorText(errno);
    return std::nullopt;
  }
  fd = FileDescriptor(::open(path.c_str(), kFlags));
  if (!fd.Valid()) {
    problem = "cannot open folder " + path.string() + ": " + ErrorText(errno);
    return std::nullopt;
  }
  // mkdir honours the umask, which might have taken the owner's own bits away.
  if (created && ::fchmod(fd.Get(), 0700) != 0) {
    problem = "cannot set the mode of folder " + path.string() + ": " + ErrorText(errno);
    return std::nullopt;
  }
  return fd;
}

// Returns the reason for refusal, or nothing when the file is private. Any group or other bit
// counts: 0640 & 077 leaves 040 and is refused, 0600 leaves 0 and passes.
std::optional<std::string> NotPrivate(const Ownership& ownership) {
  if (ownership.owner != ::geteuid()) {
    return "it belongs to user " + std::to_string(ownership.owner) + ", not to this user";
  }
  if ((ownership.mode & 077) != 0) {
    return "its mode " + ModeText(ownership.mode) + " lets other users in";
  }
  return std::nullopt;
}

// Asks the open descriptor, so the answer concerns the very file that was opened even if its name
// has since been given to another.
std::optional<Ownership> OwnershipOf(int fd, std::string& problem) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = ErrorText(errno);
    return std::nullopt;
  }
  return Ownership{st.st_mode, st.st_uid};
}

// Bytes are handed over only after a complete read; on an error the part read so far is dropped
// and `problem` says why. A file of exactly `limit` bytes is accepted.
ReadResult ReadFileAt(int folder, const std::string& name, std::size_t limit) {
  ReadResult result;
  // Non-blocking so that a pipe put in the file's place cannot hang the start-up.
  FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) {
    if (errno == ENOENT) {
      result.status = ReadResult::Status::Missing;
    } else {
      result.problem = errno == ELOOP ? "it is a symbolic link" : ErrorText(errno);
    }
    return result;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    result.problem = ErrorText(errno);
    return result;
  }
  // Filled in before the checks below, so the caller learns the owner and mode even of a file
  // refused for its type or size.
  result.ownership = Ownership{st.st_mode, st.st_uid};
  if (!S_ISREG(st.st_mode)) {
    result.problem = "it is not a regular file";
    return result;
  }
  const std::string tooLarge = "it is larger than " + std::to_string(limit) + " bytes";
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    result.problem = tooLarge;
    return result;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.problem = ErrorText(errno);
      return result;
    }
    if (n == 0) break;
    // The file may have grown since it was measured.
    if (static_cast<std::size_t>(n) > limit - bytes.size()) {
      result.problem = tooLarge;
      return result;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = ReadResult::Status::Read;
  result.bytes = std::move(bytes);
  return result;
}

namespace {

// `writeBody` must set `error` when it returns false, because the message and `errorOut` are built
// from it. `errorOut` is written only on failure and may be null.
bool WriteAtomically(int folder, const std::string& name,
                     const std::function<bool(int fd, int& error)>& writeBody, mode_t mode,
                     Replace replace, std::string& problem, int* errorOut) {
  int error = 0;
  const std::string temporary = TemporaryName(name);
  // `created` says whether the temporary still exists under its own name and has to be removed.
  auto fail = [&](std::string what, bool created) {
    if (created) ::unlinkat(folder, temporary.c_str(), 0);
    problem = std::move(what) + ": " + ErrorText(error);
    if (errorOut != nullptr) *errorOut = error;
    return false;
  };
  FileDescriptor fd(::openat(folder, temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.Valid()) {
    error = errno;
    return fail("cannot create " + temporary, false);
  }
  // The umask may have removed bits from the mode given to openat; this sets it exactly, before
  // any content is written.
  if (::fchmod(fd.Get(), mode) != 0) {
    error = errno;
    return fail("cannot set the mode of " + temporary, true);
  }
  if (!writeBody(fd.Get(), error)) return fail("cannot write " + temporary, true);
  // The content must be on disk before the rename, or a crash could leave the final name on an
  // empty or partial file.
  if (FsyncRetrying(fd.Get()) != 0) {
    error = errno;
    return fail("cannot sync " + temporary, true);
  }
  // Closed by hand because close can still report a write error, which the destructor would
  // discard. Release prevents a second close.
  if (::close(fd.Release()) != 0) {
    error = errno;
    return fail("cannot close " + temporary, true);
  }
  if (replace == Replace::Existing) {
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
      error = errno;
      return fail("cannot rename " + temporary + " to " + name, true);
    }
  } else if ((error = RenameNoReplace(folder, temporary, name)) != 0) {
    // With no replacing allowed, a taken name arrives here as EEXIST, which the caller can tell
    // apart through `errorOut`.
    return fail("cannot rename " + temporary + " to " + name, true);
  }
  // The rename is only durable once the folder itself is on disk.
  if (FsyncRetrying(folder) != 0) {
    error = errno;
    // The new file already bears its final name here, so there is no temporary to remove. False
    // therefore does not prove that the old content is still in place.
    return fail("cannot sync the folder of " + name, false);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(int folder, const std::string& name, std::string_view bytes, mode_t mode,
                         Replace replace, std::string& problem, int* error) {
  const std::function<bool(int, int&)> body = [bytes](int fd, int& failure) {
    return WriteAll(fd, bytes, failure);
  };
  return WriteAtomically(folder, name, body, mode, replace, problem, error);
}

// Frees the caller's string as soon as it is written, before the syncs and the rename, so a large
// buffer is not held through them. It is emptied even if writing fails, but stays intact when the
// temporary could not be created.
bool WriteFileAtomically(int folder, const std::string& name, std::string&& bytes, mode_t mode,
                         Replace replace, std::string& problem, int* error) {
  const std::function<bool(int, int&)> body = [&bytes](int fd, int& failure) {
    const bool written = WriteAll(fd, bytes, failure);
    std::string().swap(bytes);
    return written;
  };
  return WriteAtomically(folder, name, body, mode, replace, problem, error);
}

bool WriteFileInPieces(int folder, const std::string& name, const PieceWriter& produce, mode_t mode,
                       Replace replace, std::string& problem, int* error) {
  const std::function<bool(int, int&)> body = [&produce](int fd, int& failure) {
    const std::function<bool(std::string_view)> sink = [fd, &failure](std::string_view piece) {
      return WriteAll(fd, piece, failure);
    };
    // A producer that stops without a failed write has its own reason, logged by its caller.
    if (!produce(sink) && failure == 0) failure = ECANCELED;
    // Judged by `failure` rather than by the producer's result, so a producer that ignores a
    // failed sink still cannot get a truncated file renamed into place.
    return failure == 0;
  };
  return WriteAtomically(folder, name, body, mode, replace, problem, error);
}

// For "store.sealed" a match has 12 + 5 + 16 = 33 characters, the last 16 lowercase hex digits.
// Checking the exact length first keeps the substr calls in range.
bool IsTemporaryOf(std::string_view candidate, std::string_view name) {
  if (candidate.size() != name.size() + kTemporaryInfix.size() + kTemporarySuffixSize) return false;
  if (candidate.substr(0, name.size()) != name) return false;
  if (candidate.substr(name.size(), kTemporaryInfix.size()) != kTemporaryInfix) return false;
  for (char c : candidate.substr(name.size() + kTemporaryInfix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Must not run while a write of the same name is under way, since that write's temporary matches
// too. Leftovers that cannot be listed or deleted simply stay.
void RemoveTemporaries(int folder, const std::string& name) {
  // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
  // open.
  int copy = ::dup(folder);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return;
  }
  // The descriptor is shared with `folder`, so the listing must start from the beginning.
  ::rewinddir(dir);
  // Names are gathered first and deleted after the listing ends, so the folder does not change
  // while it is being read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryOf(entry->d_name, name)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& file : stale) ::unlinkat(folder, file.c_str(), 0);
}

// Earlier files set aside are kept: the first becomes "store.sealed.corrupt", the next
// "store.sealed.corrupt.1", up to ".999". Only a taken name moves on to the next number; another
// error ends the attempt with the file where it was.
std::optional<std::string> MoveAside(int folder, const std::string& name, std::string& problem) {
  constexpr int kAttempts = 1000;
  for (int i = 0; i < kAttempts; ++i) {
    std::string target = name + ".corrupt";
    if (i > 0) target += "." + std::to_string(i);
    const int error = RenameNoReplace(folder, name, target);
    if (error == EEXIST) continue;
    if (error != 0) {
      problem = "cannot rename it to " + target + ": " + ErrorText(error);
      return std::nullopt;
    }
    FsyncRetrying(folder);
    return target;
  }
  problem = "every name up to " + name + ".corrupt." + std::to_string(kAttempts - 1) + " is taken";
  return std::nullopt;
}

}  // namespace rorizar::store_io
