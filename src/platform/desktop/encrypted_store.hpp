#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/encrypted_store_io.hpp"
#include "platform/desktop/encrypted_store_key.hpp"
#include "platform/desktop/sealed_store_file.hpp"
#include "platform/key_value_store.hpp"
#include "platform/log.hpp"

namespace rorizar {

// The desktop preference store: the whole map sealed into one file, "store.sealed", in a writable
// data folder, under a key from a StoreKeySource (by default the key file in "<folder>/keys").
//
// Opening never fails and never throws. A store file that cannot be read, fails authentication or
// does not parse is moved aside as "store.sealed.corrupt" (one error line, none of the content)
// and the store starts empty. When that file cannot be moved aside, or no key can be had, the
// store works in memory only for this run so that nothing on disk is overwritten, and every Flush
// then fails with a log line.
class EncryptedStore final : public KeyValueStore {
 public:
  static constexpr const char* kFileName = "store.sealed";
  static constexpr const char* kKeyFolderName = "keys";
  // Far above what a session and a machine list take. A larger file is not loaded (it would be
  // damage, and loading it could exhaust memory at every start); a larger map is not written,
  // since it could not be read back.
  static constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;

  EncryptedStore(std::filesystem::path folder, Log& log);
  EncryptedStore(std::filesystem::path folder, StoreKeySource& keys, Log& log);

  bool HasKey(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteAll() override;
  bool Flush() override;

  // False when the store keeps its data in memory only (see above).
  bool Persistent() const { return !memoryOnlyReason_; }

 private:
  void Open(StoreKeySource& keys);
  void KeepInMemory(std::string reason) { memoryOnlyReason_ = std::move(reason); }

  std::filesystem::path folder_;
  Log& log_;
  store_io::FileDescriptor folderFd_;
  std::optional<StoreKey> key_;
  StoreMap map_;
  // Set by every change since the last successful flush; a flush without one writes nothing.
  bool dirty_ = false;
  std::optional<std::string> memoryOnlyReason_;
};

}  // namespace rorizar
