#pragma once

#include <filesystem>
#include <optional>

#include "platform/desktop/sealed_store_file.hpp"
#include "platform/log.hpp"

namespace rorizar {

// Where the store's key comes from. The key is the only secret of the store: whoever holds it
// and the sealed file holds the session, so each platform keeps it in the safest place it has.
class StoreKeySource {
 public:
  virtual ~StoreKeySource() = default;
  // The key, created on first use. Nothing (after a log line saying why, never the key itself)
  // when no trustworthy key can be had; the store then keeps its data in memory only.
  virtual std::optional<StoreKey> ObtainKey() = 0;
};

// The desktop's key: 32 random bytes in a file of their own, "store.key", in a folder that only
// this user may enter (created with mode 0700; the file with mode 0600). A key file or folder that
// another user could read, that is not ours, that is a link or not a regular file, or that does
// not hold exactly one key, is refused rather than repaired: it may already have been read, and
// replacing it would make the sealed file unreadable for good.
//
// A phone has a keystore, and there the key never sits in a file in the clear: an Android build
// keeps a non-exportable AES key in the Android Keystore and stores only this key wrapped by it in
// the app's private storage; an iOS build keeps the 32 bytes in the Keychain as a generic password
// accessible after first unlock on this device only. Either is another StoreKeySource; the store
// and its file format stay as they are.
class StoreKeyFile final : public StoreKeySource {
 public:
  static constexpr const char* kFileName = "store.key";

  StoreKeyFile(std::filesystem::path folder, Log& log) : folder_(std::move(folder)), log_(log) {}

  std::optional<StoreKey> ObtainKey() override;

 private:
  void Refuse(const std::string& why);

  std::filesystem::path folder_;
  Log& log_;
};

}  // namespace rorizar
