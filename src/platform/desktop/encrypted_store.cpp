#include "platform/desktop/encrypted_store.hpp"

#include <sodium.h>

#include <utility>
#include <variant>
#include <vector>

namespace rorizar {

namespace {

constexpr std::string_view kPrefix = "Local store: ";

void Wipe(std::string& bytes) {
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
  std::string().swap(bytes);
}

}  // namespace

namespace {

// A value let go is taken to differ: it is then written anew rather than read back to compare.
template <class V>
bool Holds(const V& value, std::string_view text) {
  const auto held = value.Text();
  return held && *held == text;
}

}  // namespace

std::shared_ptr<const std::string> EncryptedStore::Value::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void EncryptedStore::Value::LetGo() {
  std::shared_ptr<const std::string> text;
  {
    std::lock_guard lock(mutex_);
    text = std::move(text_);
  }
  // Freed outside the lock; a reader that took it a moment ago keeps its own reference.
}

void EncryptedStore::Value::Lose() {
  std::lock_guard lock(mutex_);
  if (!text_) lost_ = true;
}

bool EncryptedStore::Value::Lost() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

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
    std::variant<StoreMapView, SealedFileError> opened = ViewSealedStoreFile(read.bytes, *key_);
    if (const StoreMapView* map = std::get_if<StoreMapView>(&opened)) {
      for (const auto& [name, value] : *map) {
        map_.emplace_hint(map_.end(), std::string(name),
                          std::make_shared<Value>(std::string(value)));
      }
      Wipe(read.bytes);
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
  const auto it = map_.find(key);
  return it != map_.end() && !it->second->Lost();
}

std::optional<std::string> EncryptedStore::GetString(std::string_view key) const {
  auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  if (std::shared_ptr<const std::string> text = it->second->Text()) return *text;
  if (it->second->Lost()) return std::nullopt;
  std::string file;
  std::optional<StoreMapView> written = ReadBack(file);
  std::optional<std::string> value;
  if (written) {
    const auto found = written->find(key);
    if (found != written->end() && found->second.size() == it->second->Size()) {
      value.emplace(found->second);
    } else {
      log_.Error(std::string(kPrefix) + "a value let go is missing from " +
                 (folder_ / kFileName).string());
    }
  }
  Wipe(file);
  return value;
}

std::size_t EncryptedStore::ResidentBytes() const {
  std::size_t bytes = 0;
  for (const auto& [name, value] : map_) {
    if (const auto text = value->Text()) bytes += text->size();
  }
  return bytes;
}

std::optional<StoreMapView> EncryptedStore::ReadBack(std::string& file) const {
  const std::string path = (folder_ / kFileName).string();
  store_io::ReadResult read = store_io::ReadFileAt(folderFd_.Get(), kFileName, kMaxFileSize);
  if (read.status != store_io::ReadResult::Status::Read) {
    log_.Error(
        std::string(kPrefix) + path + " cannot be read back (" +
        (read.status == store_io::ReadResult::Status::Missing ? "it is gone" : read.problem) + ")");
    return std::nullopt;
  }
  file = std::move(read.bytes);
  std::variant<StoreMapView, SealedFileError> opened = ViewSealedStoreFile(file, *key_);
  if (StoreMapView* map = std::get_if<StoreMapView>(&opened)) return std::move(*map);
  log_.Error(std::string(kPrefix) + path + " " +
             std::string(DescribeSealedFileError(std::get<SealedFileError>(opened))) +
             " when read back");
  return std::nullopt;
}

void EncryptedStore::SetString(std::string_view key, std::string_view value) {
  auto it = map_.find(key);
  if (it != map_.end() && Holds(*it->second, value)) return;
  Put(key, std::string(value));
}

void EncryptedStore::PutString(std::string_view key, std::string value) {
  auto it = map_.find(key);
  if (it != map_.end() && Holds(*it->second, value)) return;
  Put(key, std::move(value));
}

void EncryptedStore::Put(std::string_view key, std::string text) {
  auto value = std::make_shared<Value>(std::move(text));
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
  // The texts are held for the length of the write, even if the map lets them go meanwhile.
  std::vector<std::shared_ptr<const std::string>> held;
  std::vector<std::pair<std::string_view, Value*>> letGo;
  StoreMapView view;
  for (const auto& [name, value] : map) {
    if (auto text = value->Text()) {
      view.emplace_hint(view.end(), name, *text);
      held.push_back(std::move(text));
    } else if (!value->Lost()) {
      letGo.emplace_back(name, value.get());
    }
  }
  std::string previous;
  if (!letGo.empty()) {
    std::optional<StoreMapView> written = ReadBack(previous);
    for (const auto& [name, value] : letGo) {
      const auto found = written ? written->find(name) : StoreMapView::const_iterator{};
      if (written && found != written->end() && found->second.size() == value->Size()) {
        view.emplace(name, found->second);
      } else {
        // Only a file changed behind the store's back gets here; what it no longer holds is
        // gone, and its owner fetches it again.
        log_.Error(std::string(kPrefix) + "the value of " + std::string(name) +
                   " could not be read back and is dropped");
        value->Lose();
      }
    }
    if (!written) {
      std::string problem;
      // The damaged file is kept for a look, as at opening, rather than overwritten.
      if (std::optional<std::string> aside =
              store_io::MoveAside(folderFd_.Get(), kFileName, problem)) {
        log_.Error(std::string(kPrefix) + "the unreadable file was moved aside as " + *aside);
      }
    }
  }
  std::size_t size = kSealedMinimumSize + 8;
  for (const auto& [name, value] : view) size += 16 + name.size() + value.size();
  std::string problem;
  bool written = false;
  if (size > kMaxFileSize) {
    log_.Error(std::string(kPrefix) + "not saved: the store would take " + std::to_string(size) +
               " bytes, more than the " + std::to_string(kMaxFileSize) + " it can read back");
  } else {
    // Sealed straight into the file: a second copy of a machine list is never whole in memory.
    const store_io::PieceWriter seal = [&](const std::function<bool(std::string_view)>& sink) {
      return SealStoreViewInPieces(view, *key_, sink);
    };
    written = store_io::WriteFileInPieces(folderFd_.Get(), kFileName, seal, 0600,
                                          store_io::Replace::Existing, problem);
    if (!written)
      log_.Error(std::string(kPrefix) + "not saved in " + folder_.string() + ": " + problem);
  }
  view.clear();
  Wipe(previous);
  if (!written) return false;
  // Only now does a file hold the big values; until then the memory is their one copy.
  for (const auto& [name, value] : map) {
    if (value->Size() >= kLetGoBytes) value->LetGo();
  }
  return true;
}

}  // namespace rorizar
