/*
 * Checks on a real file system how the store's key file is created, agreed on and refused. Most
 * tests go through EncryptedStore: one store flushes and is destroyed, then the test looks at
 * names, modes and bytes on disk or opens another store on the same folder. The refusal test
 * depends on its order: save with a good key, spoil it, open and close a store, mend the key, then
 * read the old value back.
 */
#include "platform/desktop/encrypted_store_key.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/encrypted_store.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/unit/store/store_test_folder.hpp"

namespace rorizar {
namespace {

using fakes::FakeLog;
using store_test::FileNames;
using store_test::ModeOf;
using store_test::ReadBytes;
using store_test::TempFolder;
using store_test::WriteBytes;

namespace fs = std::filesystem;

// Restores the process umask however the test ends.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one, so one call both saves and replaces it. The
  // mask belongs to the whole process, so it affects other files created while this object lives.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(StoreKeyFile, IsCreatedPrivateWhateverTheUmask) {
  // Mask 0 strips nothing, so a file requested as 0666 would stay 0666 and fail the check. Mask
  // 0777 strips everything, so a folder requested as 0700 would come out as 0000 unless its mode
  // is set explicitly afterwards.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    FakeLog log;
    {
      // The temporary folder is made before the mask changes, since under 0777 it would itself be
      // unusable. The store is destroyed before the mask is restored, so whatever it does while
      // closing is covered too.
      ScopedUmask scoped(mask);
      EncryptedStore store(data, log);
      store.SetString("userInfo", "x");
      ASSERT_TRUE(store.Flush()) << "umask " << mask;
    }
    const fs::path keys = data / EncryptedStore::kKeyFolderName;
    EXPECT_EQ(ModeOf(data), 0700u) << "umask " << mask;
    EXPECT_EQ(ModeOf(keys), 0700u) << "umask " << mask;
    EXPECT_EQ(ModeOf(keys / StoreKeyFile::kFileName), 0600u) << "umask " << mask;
    EXPECT_EQ(ModeOf(data / EncryptedStore::kFileName), 0600u) << "umask " << mask;
    EXPECT_EQ(fs::file_size(keys / StoreKeyFile::kFileName), StoreKey::kSize);
    // The key file must be alone here: a leftover temporary file could hold a second copy of the
    // key.
    EXPECT_EQ(FileNames(keys), std::set<std::string>{StoreKeyFile::kFileName});
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  }
}

TEST(StoreKeyFile, TwoSourcesOnOneFolderAgreeOnTheKey) {
  TempFolder folder;
  FakeLog log;
  // Both objects exist before either asks for a key, so the second has to pick up the file the
  // first one made instead of settling on a key of its own.
  StoreKeyFile first(folder.path() / "keys", log);
  StoreKeyFile second(folder.path() / "keys", log);
  std::optional<StoreKey> a = first.ObtainKey();
  std::optional<StoreKey> b = second.ObtainKey();
  ASSERT_TRUE(a && b);
  // The length is passed explicitly because a key may contain zero bytes, which would end a plain
  // C string comparison early.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->data()), StoreKey::kSize),
            std::string(reinterpret_cast<const char*>(b->data()), StoreKey::kSize));
}

// A key that may have been seen by someone else, or that is not plainly ours, is not used; nor is
// it replaced, which would make the sealed file unreadable for good. The store keeps to memory
// for the run, and putting the key right brings the saved session back.
TEST(StoreKeyFile, AnUntrustworthyKeyIsRefusedAndNothingOnDiskChanges) {
  // spoil and mend get the key folder and the key's path. mend has to undo spoil exactly, because
  // the key's bytes are compared afterwards and the old session must open again.
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& keys, const fs::path& key);
    void (*mend)(const fs::path& keys, const fs::path& key);
    bool needsRoot;
  };
  const Case cases[] = {
      {"group-readable key file",
       [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0640); },
       [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0600); }, false},
      {"world-readable key file",
       [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0604); },
       [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0600); }, false},
      {"group-writable key file",
       [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0620); },
       [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0600); }, false},
      {"key folder open to the group",
       [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0750); },
       [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0700); }, false},
      {"key folder open to the world",
       [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0701); },
       [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0700); }, false},
      {"key file owned by another user",
       [](const fs::path&, const fs::path& k) { ASSERT_EQ(::chown(k.c_str(), 4321, 4321), 0); },
       [](const fs::path&, const fs::path& k) { ASSERT_EQ(::chown(k.c_str(), 0, 0), 0); }, true},
      {"key file replaced by a link to it",
       [](const fs::path& f, const fs::path& k) {
         // The link leads to the right bytes with the right mode and owner, so only the link
         // itself can be the reason for refusal.
         fs::rename(k, f / "real.key");
         fs::create_symlink(f / "real.key", k);
       },
       [](const fs::path& f, const fs::path& k) {
         fs::remove(k);
         fs::rename(f / "real.key", k);
       },
       false},
      {"key file replaced by a folder",
       [](const fs::path& f, const fs::path& k) {
         // The real key is moved aside, not deleted, so that mending brings back the same bytes.
         fs::rename(k, f / "real.key");
         fs::create_directory(k);
       },
       [](const fs::path& f, const fs::path& k) {
         fs::remove(k);
         fs::rename(f / "real.key", k);
       },
       false},
      {"key file cut short",
       [](const fs::path& f, const fs::path& k) {
         // The copy is taken before the cut, since the lost byte could not be recovered from the
         // shortened file.
         fs::copy_file(k, f / "real.key");
         fs::resize_file(k, StoreKey::kSize - 1);
       },
       [](const fs::path& f, const fs::path& k) {
         fs::remove(k);
         fs::rename(f / "real.key", k);
       },
       false},
      {"key file with a byte too many",
       [](const fs::path& f, const fs::path& k) {
         // The first kSize bytes are still the true key, so a reader that stops there without
         // checking the length would accept this file.
         fs::copy_file(k, f / "real.key");
         fs::resize_file(k, StoreKey::kSize + 1);
       },
       [](const fs::path& f, const fs::path& k) {
         fs::remove(k);
         fs::rename(f / "real.key", k);
       },
       false},
  };
  for (const Case& c : cases) {
    // Giving a file to another user needs root. The mend step hands it back to user 0, which is
    // right because the store that created it ran as root.
    if (c.needsRoot && ::geteuid() != 0) continue;
    TempFolder folder;
    const fs::path keys = folder.path() / EncryptedStore::kKeyFolderName;
    const fs::path key = keys / StoreKeyFile::kFileName;
    const fs::path sealed = folder.path() / EncryptedStore::kFileName;
    {
      FakeLog log;
      EncryptedStore store(folder.path(), log);
      store.SetString("userInfo", "session");
      ASSERT_TRUE(store.Flush());
    }
    // Both files are read before the spoiling, as the reference for the checks that nothing on
    // disk was rewritten.
    const std::string keyBytes = ReadBytes(key);
    const std::string sealedBytes = ReadBytes(sealed);
    c.spoil(keys, key);

    FakeLog log;
    {
      EncryptedStore store(folder.path(), log);
      EXPECT_FALSE(store.Persistent()) << c.what;
      // One error for the refusal at opening; the failed Flush below brings the total to two, and
      // the reads and writes in between add none.
      EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.what;
      EXPECT_TRUE(log.Contains(keys.string())) << c.what << ": the line should say where";
      // The log may name the folder but must not carry the key, so even its first eight bytes are
      // searched for.
      EXPECT_FALSE(log.Contains(keyBytes.substr(0, 8))) << c.what;
      EXPECT_FALSE(store.HasKey("userInfo")) << c.what;
      store.SetString("phoneNumber", "9123456789");
      EXPECT_EQ(store.GetString("phoneNumber"), "9123456789") << c.what;
      EXPECT_FALSE(store.Flush()) << c.what;
      EXPECT_EQ(log.Count(LogLevel::Error), 2u) << c.what;
    }
    // Compared after the store is gone, so a write made while closing would show as well.
    EXPECT_EQ(ReadBytes(sealed), sealedBytes) << c.what;
    EXPECT_EQ(FileNames(folder.path()),
              (std::set<std::string>{EncryptedStore::kFileName, EncryptedStore::kKeyFolderName}))
        << c.what;

    c.mend(keys, key);
    EXPECT_EQ(ReadBytes(key), keyBytes) << c.what;
    // A new log, because the first one already holds the two errors of the refused run.
    FakeLog mended;
    EncryptedStore store(folder.path(), mended);
    EXPECT_TRUE(store.Persistent()) << c.what;
    EXPECT_EQ(store.GetString("userInfo"), "session") << c.what;
    EXPECT_EQ(mended.Count(LogLevel::Error), 0u) << c.what;
  }
}

TEST(StoreKeyFile, AKeyFolderThatIsAFileIsRefused) {
  TempFolder folder;
  WriteBytes(folder.path() / EncryptedStore::kKeyFolderName, "not a folder");
  FakeLog log;
  // A plain file stands where the key folder belongs. The store must neither replace it nor write
  // into it, so its text is read back at the end.
  EncryptedStore store(folder.path(), log);
  EXPECT_FALSE(store.Persistent());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(ReadBytes(folder.path() / EncryptedStore::kKeyFolderName), "not a folder");
}

}  // namespace
}  // namespace rorizar
