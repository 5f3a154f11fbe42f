#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file operations the encrypted store is built on. Everything works relative to an open
// folder descriptor, so a folder renamed or replaced by a link after it was checked is never
// followed, and no name is ever resolved through a symbolic link.
namespace rorizar::store_io {

// An owned POSIX descriptor, closed on destruction.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// Text of errno for log lines.
std::string ErrorText(int error);

// "0755" style, for log lines about permissions.
std::string ModeText(mode_t mode);

// Opens a folder, creating it (and its parents) when missing; a folder this creates gets exactly
// mode 0700. An existing folder is used with the mode it has: checking it is the caller's choice.
// On failure returns nothing and says why in `problem`.
std::optional<FileDescriptor> OpenOrCreateFolder(const std::filesystem::path& path,
                                                 std::string& problem);

struct Ownership {
  mode_t mode = 0;  // the full st_mode, type bits included
  uid_t owner = 0;
};

// Why an object opened by descriptor is not private to this user, or nothing when it is: it must
// be owned by the effective user and carry no group or world permission bits at all.
std::optional<std::string> NotPrivate(const Ownership& ownership);

std::optional<Ownership> OwnershipOf(int fd, std::string& problem);

struct ReadResult {
  enum class Status { Read, Missing, Failed };
  Status status = Status::Failed;
  std::string bytes;
  Ownership ownership;
  std::string problem;  // when Failed
};

// Reads a whole regular file in the folder. A symbolic link or anything that is not a regular
// file is Failed, never followed; so is a file larger than `limit` bytes, which is never loaded.
ReadResult ReadFileAt(int folder, const std::string& name, std::size_t limit);

enum class Replace { Existing, Never };

// Writes `bytes` to `name` so that the name holds, at any moment and after a crash at any
// moment, either its previous content or all of the new one: the bytes go to a temporary file in
// the same folder, which is synced, renamed over the name and the folder synced. With
// Replace::Never an existing file wins and the call fails with EEXIST in `error`.
// The file gets `mode` exactly, whatever the umask.
bool WriteFileAtomically(int folder, const std::string& name, std::string_view bytes, mode_t mode,
                         Replace replace, std::string& problem, int* error = nullptr);
// The same for bytes handed over: their buffer is given back as soon as they are written, before
// the waits for the disk, so that a large file is not held in memory while the disk catches up.
bool WriteFileAtomically(int folder, const std::string& name, std::string&& bytes, mode_t mode,
                         Replace replace, std::string& problem, int* error = nullptr);

// The same for bytes made while they are written: `produce` hands them to the sink it is given,
// piece by piece, and returns false to give up (the name then keeps its previous content).
using PieceWriter = std::function<bool(const std::function<bool(std::string_view)>& sink)>;
bool WriteFileInPieces(int folder, const std::string& name, const PieceWriter& produce, mode_t mode,
                       Replace replace, std::string& problem, int* error = nullptr);

// Names of the temporaries WriteFileAtomically uses for `name`; a crash can leave one behind.
bool IsTemporaryOf(std::string_view candidate, std::string_view name);

// Removes temporaries of `name` left by an interrupted write. They never hold anything that the
// file itself does not hold or was about to hold.
void RemoveTemporaries(int folder, const std::string& name);

// Renames `name` to "<name>.corrupt", or "<name>.corrupt.1", ".2" and so on when those exist, never
// replacing an earlier one. Returns the name it now has, or nothing (and why) on failure.
std::optional<std::string> MoveAside(int folder, const std::string& name, std::string& problem);

}  // namespace rorizar::store_io
