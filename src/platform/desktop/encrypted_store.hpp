#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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
//
// FlushSoon hands a copy of the map to a writer thread of the store's own, which seals and writes
// it with the same atomic, durable steps as Flush, so a large flush costs the caller only the
// copy. Only the newest map waiting is written; one written supersedes every earlier one. Flush
// waits for a write under way, writes itself and returns once it is on disk; the destructor
// waits for every write asked for.
//
// A value of `kLetGoBytes` or more (a network's machine list) is let go from memory once a file
// on disk holds it, and read back from that file when it is asked for or written again: its
// owner holds it in another form already, and keeping its text too would double what the list
// costs for the rest of the run.
class EncryptedStore final : public KeyValueStore {
 public:
  static constexpr const char* kFileName = "store.sealed";
  static constexpr const char* kKeyFolderName = "keys";
  // Far above what a session and a machine list take. A larger file is not loaded (it would be
  // damage, and loading it could exhaust memory at every start); a larger map is not written,
  // since it could not be read back.
  static constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;
  static constexpr std::size_t kLetGoBytes = std::size_t{1} << 20;

  EncryptedStore(std::filesystem::path folder, Log& log);
  EncryptedStore(std::filesystem::path folder, StoreKeySource& keys, Log& log);
  ~EncryptedStore() override;
  EncryptedStore(const EncryptedStore&) = delete;
  EncryptedStore& operator=(const EncryptedStore&) = delete;

  bool HasKey(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void PutString(std::string_view key, std::string value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Flush() override;
  bool FlushSoon() override;

  // False when the store keeps its data in memory only (see above).
  bool Persistent() const { return !memoryOnlyReason_; }
  // The bytes of the values held in memory, those let go not counted.
  std::size_t ResidentBytes() const;

 private:
  // One value. Shared by the map and the copies of it handed to the writer, which lets it go
  // once written; hence the lock.
  class Value {
   public:
    explicit Value(std::string text)
        : size_(text.size()), text_(std::make_shared<const std::string>(std::move(text))) {}
    std::size_t Size() const { return size_; }
    // The text, or null when only the file on disk holds it.
    std::shared_ptr<const std::string> Text() const;
    void LetGo();
    // Neither in memory nor in the file any more (the file was damaged meanwhile).
    void Lose();
    bool Lost() const;

   private:
    const std::size_t size_;
    mutable std::mutex mutex_;
    std::shared_ptr<const std::string> text_;
    bool lost_ = false;
  };
  void Open(StoreKeySource& keys);
  void KeepInMemory(std::string reason) { memoryOnlyReason_ = std::move(reason); }
  // Values are shared with the maps handed to the writer, which therefore costs no copy of them.
  using Values = std::map<std::string, std::shared_ptr<Value>, std::less<>>;

  void Put(std::string_view key, std::string value);
  // The file on disk opened in place, for the values let go; logs and returns nothing when it
  // cannot be read, and sets a damaged file aside.
  std::optional<StoreMapView> ReadBack(std::string& file) const;
  // Seals and writes one map; logs and returns false when it cannot.
  bool Write(const Values& map);
  void WriteInBackground();
  // Waits until the writer thread has nothing under way and takes back the map it was yet to
  // write, whose changes are then the caller's to write.
  void StopBackgroundWrites();
  // A background write that failed, with no later one written, leaves changes to write again.
  void TakeBackgroundFailure();

  std::filesystem::path folder_;
  Log& log_;
  store_io::FileDescriptor folderFd_;
  std::optional<StoreKey> key_;
  Values map_;
  // Set by every change since the last successful flush; a flush without one writes nothing.
  bool dirty_ = false;
  std::optional<std::string> memoryOnlyReason_;

  // The writer thread, started by the first FlushSoon. The map, the key and the folder are only
  // ever touched by the thread that uses the store; the writer sees only its own copies.
  std::mutex writerMutex_;
  std::condition_variable writerWake_;
  std::condition_variable writerIdle_;
  std::shared_ptr<const Values> pending_;  // the newest map waiting to be written
  bool writing_ = false;
  bool stopping_ = false;
  std::atomic<bool> backgroundFailed_{false};
  std::thread writer_;
};

}  // namespace rorizar
