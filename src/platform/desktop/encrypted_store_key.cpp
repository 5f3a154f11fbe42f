/*
 * Loads the store's key from its file, or creates it when the file is missing, after checking that
 * folder and file are private to this user. ObtainKey opens the folder once and does all further
 * work through that descriptor, so the checks and the file access concern the same folder. Each
 * refusal is logged through Refuse and ends with no key.
 */
#include "platform/desktop/encrypted_store_key.hpp"

#include <sodium.h>

#include <cerrno>
#include <span>

#include "platform/desktop/encrypted_store_io.hpp"

namespace rorizar {

namespace {

// The bytes are overwritten before clear, which only resets the length and would leave the key in
// the buffer. sodium_memzero is not optimised away as a plain memset could be.
void Wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

}  // namespace

void StoreKeyFile::Refuse(const std::string& why) {
  log_.Error("Local store: cannot use the key in " + folder_.string() + ": " + why +
             "; nothing is saved until that is fixed");
}

std::optional<StoreKey> StoreKeyFile::ObtainKey() {
  using store_io::ReadResult;
  std::string problem;
  std::optional<store_io::FileDescriptor> folder = store_io::OpenOrCreateFolder(folder_, problem);
  if (!folder) {
    Refuse(problem);
    return std::nullopt;
  }
  std::optional<store_io::Ownership> folderOwnership =
      store_io::OwnershipOf(folder->Get(), problem);
  if (!folderOwnership) {
    Refuse(problem);
    return std::nullopt;
  }
  if (std::optional<std::string> why = store_io::NotPrivate(*folderOwnership)) {
    Refuse("the folder is not private: " + *why);
    return std::nullopt;
  }
  const std::string file = kFileName;
  // A second pass only happens when another instance created the key between our look and our
  // write; its key is then the one to use.
  for (int pass = 0; pass < 2; ++pass) {
    // Anything much longer than a key is refused without being loaded.
    ReadResult read = store_io::ReadFileAt(folder->Get(), file, 4096);
    switch (read.status) {
      case ReadResult::Status::Read: {
        std::optional<std::string> why = store_io::NotPrivate(read.ownership);
        const std::size_t size = read.bytes.size();
        // A file of the wrong size up to 4096 bytes gets this far and is reported with its length;
        // a longer one arrives as Failed.
        if (why || size != StoreKey::kSize) {
          Wipe(read.bytes);
          Refuse(file + " is refused: " +
                 (why ? *why : "it holds " + std::to_string(size) + " bytes, not a key"));
          return std::nullopt;
        }
        StoreKey key(std::span<const unsigned char, StoreKey::kSize>(
            reinterpret_cast<const unsigned char*>(read.bytes.data()), StoreKey::kSize));
        Wipe(read.bytes);
        return key;
      }
      case ReadResult::Status::Missing: {
        StoreKey key = StoreKey::Random();
        int error = 0;
        if (store_io::WriteFileAtomically(
                folder->Get(), file,
                std::string_view(reinterpret_cast<const char*>(key.data()), StoreKey::kSize), 0600,
                store_io::Replace::Never, problem, &error)) {
          log_.Info("Local store: created a new key in " + folder_.string());
          return key;
        }
        // Another instance won the race, so the key made here is given up and the next pass reads
        // the one on disk.
        if (error == EEXIST) continue;
        Refuse(problem);
        return std::nullopt;
      }
      case ReadResult::Status::Failed:
        Refuse(file + " is refused: " + read.problem);
        return std::nullopt;
    }
  }
  // Reached when both passes found no file and then met EEXIST on writing.
  Refuse(file + " keeps changing");
  return std::nullopt;
}

}  // namespace rorizar
