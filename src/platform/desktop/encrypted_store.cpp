#include "platform/desktop/encrypted_store.hpp"

#include <sodium.h>

#include <variant>

namespace rorizar {

namespace {

constexpr std::string_view kPrefix = "Local store: ";

}  // namespace

EncryptedStore::EncryptedStore(std::filesystem::path folder, Log& log)
    : folder_(std::move(folder)), log_(log) {
  StoreKeyFile keys(folder_ / kKeyFolderName, log_);
  Open(keys);
}

EncryptedStore::EncryptedStore(std::filesystem::path folder, StoreKeySource& keys, Log& log)
    : folder_(std::move(folder)), log_(log) {
  Open(keys);
}

void EncryptedStore::Open(StoreKeySource& keys) {
  if (sodium_init() < 0) {
    log_.Error(std::string(kPrefix) + "the cryptography library cannot start; nothing is saved");
    KeepInMemory("the cryptography library cannot start");
    return;
  }
  std::string problem;
  std::optional<store_io::FileDescriptor> folder = store_io::OpenOrCreateFolder(folder_, problem);
  if (!folder) {
    log_.Error(std::string(kPrefix) + problem + "; nothing is saved");
    KeepInMemory(problem);
    return;
  }
  folderFd_ = std::move(*folder);
  key_ = keys.ObtainKey();
  if (!key_) {
    // The key source has said why. The file stays as it is: with the right key back in place
    // a later run reads it.
    KeepInMemory("no usable key");
    return;
  }
  const std::string file = kFileName;
  store_io::RemoveTemporaries(folderFd_.Get(), file);
  store_io::ReadResult read = store_io::ReadFileAt(folderFd_.Get(), file, kMaxFileSize);
  if (read.status == store_io::ReadResult::Status::Missing) return;
  std::string why;
  if (read.status == store_io::ReadResult::Status::Failed) {
    why = "cannot be read (" + read.problem + ")";
  } else {
    std::variant<StoreMap, SealedFileError> opened = OpenSealedStoreFile(read.bytes, *key_);
    if (StoreMap* map = std::get_if<StoreMap>(&opened)) {
      for (auto& [name, value] : *map) {
        map_.emplace(name, std::make_shared<const std::string>(std::move(value)));
      }
      return;
    }
    why = DescribeSealedFileError(std::get<SealedFileError>(opened));
  }
  const std::string path = (folder_ / file).string();
  std::optional<std::string> aside = store_io::MoveAside(folderFd_.Get(), file, problem);
  if (aside) {
    log_.Error(std::string(kPrefix) + path + " " + why + "; moved aside as " + *aside +
               " and starting empty");
  } else {
    // Writing now would replace the only copy of whatever the file holds.
    log_.Error(std::string(kPrefix) + path + " " + why + " and could not be moved aside (" +
               problem + "); starting empty and saving nothing");
    KeepInMemory(path + " could not be moved aside");
  }
}

bool EncryptedStore::HasKey(std::string_view key) const {
  return map_.find(key) != map_.end();
}

std::optional<std::string> EncryptedStore::GetString(std::string_view key) const {
  auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  return *it->second;
}

void EncryptedStore::SetString(std::string_view key, std::string_view value) {
  auto it = map_.find(key);
  if (it != map_.end() && *it->second == value) return;
  Put(key, std::make_shared<const std::string>(value));
}

void EncryptedStore::PutString(std::string_view key, std::string value) {
  auto it = map_.find(key);
  if (it != map_.end() && *it->second == value) return;
  Put(key, std::make_shared<const std::string>(std::move(value)));
}

void EncryptedStore::Put(std::string_view key, std::shared_ptr<const std::string> value) {
  // A map handed to the writer keeps the value it holds; this one gets the new one.
  auto it = map_.find(key);
  if (it == map_.end()) {
    map_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  dirty_ = true;
}

void EncryptedStore::DeleteKey(std::string_view key) {
  const auto it = map_.find(key);
  if (it == map_.end()) return;
  map_.erase(it);
  dirty_ = true;
}

void EncryptedStore::DeleteAll() {
  if (map_.empty()) return;
  map_.clear();
  dirty_ = true;
}

EncryptedStore::~EncryptedStore() {
  {
    std::lock_guard lock(writerMutex_);
    stopping_ = true;
  }
  writerWake_.notify_one();
  // The writer writes what it was asked to before it ends.
  if (writer_.joinable()) writer_.join();
}

bool EncryptedStore::Flush() {
  if (memoryOnlyReason_) {
    log_.Error(std::string(kPrefix) + "not saved: " + *memoryOnlyReason_);
    return false;
  }
  // A write under way ends first, so the two never meet in the folder; one still waiting is
  // dropped, since this one writes all it holds and whatever changed after.
  StopBackgroundWrites();
  TakeBackgroundFailure();
  if (!dirty_) return true;
  if (!Write(map_)) return false;
  dirty_ = false;
  return true;
}

bool EncryptedStore::FlushSoon() {
  if (memoryOnlyReason_) {
    log_.Error(std::string(kPrefix) + "not saved: " + *memoryOnlyReason_);
    return false;
  }
  TakeBackgroundFailure();
  if (!dirty_) return true;
  auto snapshot = std::make_shared<const Values>(map_);
  {
    std::lock_guard lock(writerMutex_);
    pending_ = std::move(snapshot);
    if (!writer_.joinable()) writer_ = std::thread([this] { WriteInBackground(); });
  }
  writerWake_.notify_one();
  dirty_ = false;
  return true;
}

void EncryptedStore::WriteInBackground() {
  std::unique_lock lock(writerMutex_);
  for (;;) {
    writerWake_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;  // stopping, with everything asked for written
    const std::shared_ptr<const Values> map = std::move(pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    // Every map holds every change made before it, so only the outcome of the newest counts.
    backgroundFailed_.store(!Write(*map));
    lock.lock();
    writing_ = false;
    writerIdle_.notify_all();
  }
}

void EncryptedStore::StopBackgroundWrites() {
  std::unique_lock lock(writerMutex_);
  // What the dropped map held is still to be written, by the caller.
  if (pending_) dirty_ = true;
  pending_.reset();
  writerIdle_.wait(lock, [this] { return !writing_; });
}

void EncryptedStore::TakeBackgroundFailure() {
  if (backgroundFailed_.exchange(false)) dirty_ = true;
}

bool EncryptedStore::Write(const Values& map) {
  StoreMapView view;
  for (const auto& [name, value] : map) view.emplace(name, *value);
  std::string sealed = SealStoreView(view, *key_);
  std::string problem;
  if (sealed.size() > kMaxFileSize) {
    log_.Error(std::string(kPrefix) + "not saved: the store would take " +
               std::to_string(sealed.size()) + " bytes, more than the " +
               std::to_string(kMaxFileSize) + " it can read back");
    return false;
  }
  if (!store_io::WriteFileAtomically(folderFd_.Get(), kFileName, std::move(sealed), 0600,
                                     store_io::Replace::Existing, problem)) {
    log_.Error(std::string(kPrefix) + "not saved in " + folder_.string() + ": " + problem);
    return false;
  }
  return true;
}

}  // namespace rorizar
