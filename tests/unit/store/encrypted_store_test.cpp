/*
 * Exercises the encrypted store on real files in a temporary folder. The usual path is to open a
 * store, set values, flush, and open a second store on the same folder to see what truly reached
 * the disk. A fake log counts errors, so a failure must be reported the expected number of times
 * and without quoting secrets. Files that cannot be opened are moved to a ".corrupt" name; a
 * derived fixture repeats that check for many kinds of damage. The later tests cover background
 * flushes and big values that leave memory once they are written.
 */
#include "platform/desktop/encrypted_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/sealed_store_file.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/unit/store/store_test_folder.hpp"

namespace rorizar {
namespace {

using fakes::FakeLog;
using store_test::FileNames;
using store_test::ReadBytes;
using store_test::TempFolder;
using store_test::WriteBytes;

// The token and the phone are searched for in logs and files, so they must be distinctive enough
// not to turn up by chance.
const std::string kToken = "eyJ0eXAiOiJKV1QiLCJhbGciOi.secret-session-token";
const std::string kPhone = "9123456789";

const std::string& LargeValue() {
  // Machine lists are the largest values; random bytes keep fixed-size buffers honest.
  static const std::string value = [] {
    // The fixed seed gives the same 1,048,576 bytes in every run, so a failure repeats; the static
    // keeps one copy for all the comparisons.
    std::mt19937 rng(7);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
  }();
  return value;
}

// Besides ordinary values the list holds an empty one, a non-ASCII key and bytes with an embedded
// NUL. Those last strings need explicit lengths, 7 and 2, because building them from a plain
// literal would stop at the NUL.
std::vector<std::pair<std::string, std::string>> Entries() {
  return {
      {"userInfo", R"({"access_token":")" + kToken + R"(","user":{"phone":")" + kPhone +
                       R"(","region":{"tid":5,"name":"Пермь"},"fullname":"Иван Петров"}})"},
      {"allVodomats", LargeValue()},
      {"savedTime", "29.04.1992 00:00:00"},
      {"phoneNumber", kPhone},
      {"phoneToShow", "+ 7 (912) 345-67-89"},
      {"empty", ""},
      {"Ключ", "значение — с тире"},
      {std::string("nul\0key", 7), std::string("\0\xff", 2)},
  };
}

// Every test gets a new fixture object from gtest and with it a folder of its own, so a test
// starts without a store file or key unless it calls WriteSession.
class EncryptedStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path StoreFile() const { return folder_.path() / EncryptedStore::kFileName; }

  // Writes every entry and flushes, as a signed-in session would leave it.
  void WriteSession() {
    // Declared before the store, so it outlives the store that was given it.
    FakeLog log;
    EncryptedStore store(folder_.path(), log);
    for (const auto& [key, value] : Entries()) store.SetString(key, value);
    ASSERT_TRUE(store.Flush());
    ASSERT_EQ(log.Count(LogLevel::Error), 0u);
  }

  // Asks through both HasKey and GetString, since a key could still be listed after its value is
  // gone. It looks only for the keys of Entries(), not for others a test may have set.
  void ExpectEmpty(const EncryptedStore& store) {
    for (const auto& [key, value] : Entries()) {
      EXPECT_FALSE(store.HasKey(key)) << key;
      EXPECT_FALSE(store.GetString(key).has_value()) << key;
    }
  }

  // Looks for pieces of values and not whole ones, so a log line that quotes only part of the
  // record is caught as well.
  void ExpectNoSecretIn(const FakeLog& log) {
    EXPECT_FALSE(log.Contains(kToken));
    EXPECT_FALSE(log.Contains(kPhone));
    EXPECT_FALSE(log.Contains("Пермь"));
  }

  TempFolder folder_;
};

TEST_F(EncryptedStoreTest, EveryValueSurvivesReopening) {
  WriteSession();
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  EXPECT_TRUE(store.Persistent());
  for (const auto& [key, value] : Entries()) {
    ASSERT_TRUE(store.HasKey(key)) << key;
    // An absent key gives an empty optional, which never equals a string, so the entry stored as
    // "" must come back as present and empty.
    EXPECT_EQ(store.GetString(key), value) << key;
  }
  EXPECT_FALSE(store.HasKey("absent"));
  EXPECT_FALSE(store.GetString("absent").has_value());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);

  // A later change replaces one value and keeps the others.
  store.SetString("savedTime", "01.01.2027 12:00:00");
  ASSERT_TRUE(store.Flush());
  // The first store is still open; this one sees only what Flush has put on disk.
  EncryptedStore reopened(folder_.path(), log);
  EXPECT_EQ(reopened.GetString("savedTime"), "01.01.2027 12:00:00");
  EXPECT_EQ(reopened.GetString("phoneNumber"), kPhone);
}

TEST_F(EncryptedStoreTest, ChangesReachTheDiskOnlyThroughFlush) {
  WriteSession();
  FakeLog log;
  {
    // Closed without a flush at the end of this block, so the change must be dropped: closing
    // alone does not save.
    EncryptedStore store(folder_.path(), log);
    store.SetString("phoneNumber", "0000000000");
  }
  EncryptedStore store(folder_.path(), log);
  EXPECT_EQ(store.GetString("phoneNumber"), kPhone);
}

TEST_F(EncryptedStoreTest, DeleteAllRemovesEveryKeyAndLastsOnceFlushed) {
  WriteSession();
  FakeLog log;
  {
    EncryptedStore store(folder_.path(), log);
    // Takes effect in memory at once; the file keeps the old session until a flush.
    store.DeleteAll();
    ExpectEmpty(store);
  }
  {
    // Not flushed: the session is still there for the next run.
    EncryptedStore store(folder_.path(), log);
    EXPECT_EQ(store.GetString("phoneToShow"), "+ 7 (912) 345-67-89");
    store.DeleteAll();
    ASSERT_TRUE(store.Flush());
  }
  EncryptedStore store(folder_.path(), log);
  ExpectEmpty(store);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(ReadBytes(StoreFile()).find(kToken), std::string::npos);
}

TEST_F(EncryptedStoreTest, NoFileOnDiskHoldsAnyValueOrKeyInClear) {
  WriteSession();
  const std::string needles[] = {kToken,     "secret-session-token", kPhone,  "access_token",
                                 "userInfo", "phoneToShow",          "Пермь", "29.04.1992"};
  // The walk goes into subfolders too, so the key folder and any leftover temporary file are
  // searched along with the store file. Key names are among the needles because they would tell
  // what is stored.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadBytes(entry.path());
    for (const std::string& needle : needles) {
      EXPECT_EQ(bytes.find(needle), std::string::npos) << needle << " in " << entry.path();
    }
  }
}

// Runs both paths that are expected to log, the creation of the key and the report of a damaged
// file, and then searches the lines for the key itself.
TEST_F(EncryptedStoreTest, TheKeyIsNeverLogged) {
  FakeLog log;
  {
    EncryptedStore store(folder_.path(), log);
    store.SetString("userInfo", kToken);
    ASSERT_TRUE(store.Flush());
  }
  WriteBytes(StoreFile(), "damaged");
  EncryptedStore store(folder_.path(), log);
  // The key file is the raw key with nothing around it, so its size must equal StoreKey::kSize.
  const std::string key =
      ReadBytes(folder_.path() / EncryptedStore::kKeyFolderName / StoreKeyFile::kFileName);
  ASSERT_EQ(key.size(), StoreKey::kSize);
  std::string hex;
  // Writes two hex digits per byte, high half first: 0x3f gives '3' from the shift and 'f' from
  // the mask.
  for (unsigned char c : key) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  EXPECT_GE(log.Lines().size(), 2u);  // the key was created, then the damaged file reported
  // A short prefix is searched for, so that a log line with only the first part of the key is
  // found too. Eight raw bytes and sixteen hex digits cover the same part of it.
  EXPECT_FALSE(log.Contains(key.substr(0, 8)));
  EXPECT_FALSE(log.Contains(hex.substr(0, 16)));
  ExpectNoSecretIn(log);
}

// A damaged store file never takes the client down or loses its bytes: the store starts empty,
// says so once without quoting anything, and keeps the file as evidence.
class DamagedStoreFileTest : public EncryptedStoreTest {
 protected:
  // Puts the damaged bytes in the store file's place, opens a store on them, and then proves that
  // the folder works again with a write and a reopening. No ".corrupt" file may exist beforehand:
  // an earlier one is kept and the new one gets a numbered name, so callers that loop remove it
  // first.
  void ExpectSetAsideAndEmpty(const std::string& damaged, const std::string& what) {
    WriteBytes(StoreFile(), damaged);
    FakeLog log;
    {
      EncryptedStore store(folder_.path(), log);
      // Moving the damaged file away frees its name, so the store may write to disk again.
      EXPECT_TRUE(store.Persistent()) << what;
      ExpectEmpty(store);
      EXPECT_EQ(log.Count(LogLevel::Error), 1u) << what;
      ExpectNoSecretIn(log);
      EXPECT_FALSE(std::filesystem::exists(StoreFile())) << what;
      const auto aside = folder_.path() / (std::string(EncryptedStore::kFileName) + ".corrupt");
      EXPECT_EQ(ReadBytes(aside), damaged) << what;

      // The store is usable again straight away.
      store.SetString("phoneNumber", "1");
      ASSERT_TRUE(store.Flush());
    }
    EncryptedStore reopened(folder_.path(), log);
    EXPECT_EQ(reopened.GetString("phoneNumber"), "1") << what;
    // Both stores share this log, so a count that stays at one shows that the reopening found
    // nothing wrong.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << what;
  }
};

TEST_F(DamagedStoreFileTest, AnyChangedByteIsCaught) {
  WriteSession();
  // Held in memory because each round overwrites the store file, first with damage and then with
  // the helper's own flush.
  const std::string good = ReadBytes(StoreFile());
  // The ciphertext starts after the header and the nonce; the tag takes the last kSealedTagSize
  // bytes. The positions below touch the edges of each region.
  const std::size_t cipher = kSealedHeaderSize + kSealedNonceSize;
  const std::pair<const char*, std::size_t> positions[] = {
      {"magic", 0},
      {"version", 4},
      {"reserved header byte", 5},
      {"first nonce byte", kSealedHeaderSize},
      {"last nonce byte", cipher - 1},
      {"first ciphertext byte", cipher},
      {"middle of the ciphertext", good.size() / 2},
      {"last ciphertext byte", good.size() - kSealedTagSize - 1},
      {"first tag byte", good.size() - kSealedTagSize},
      {"last tag byte", good.size() - 1},
  };
  for (const auto& [what, at] : positions) {
    // Frees the plain ".corrupt" name, which the helper expects this round's file to take.
    std::filesystem::remove(folder_.path() / (std::string(EncryptedStore::kFileName) + ".corrupt"));
    std::string damaged = good;
    // Flipping one bit guarantees a changed byte whatever its value was.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    ExpectSetAsideAndEmpty(damaged, what);
  }
}

TEST_F(DamagedStoreFileTest, TruncatedOrExtendedFilesAreCaught) {
  WriteSession();
  const std::string good = ReadBytes(StoreFile());
  // The cuts fall on the borders of the format. A file of kSealedMinimumSize bytes has room for
  // header, nonce and tag, so its length alone does not give it away and the tag check has to
  // refuse it. The appended byte shows that extra data is not ignored.
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"one byte", good.substr(0, 1)},
      {"header only", good.substr(0, kSealedHeaderSize)},
      {"header and nonce", good.substr(0, kSealedHeaderSize + kSealedNonceSize)},
      {"a tag's worth of ciphertext", good.substr(0, kSealedMinimumSize)},
      {"half", good.substr(0, good.size() / 2)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"one byte appended", good + "\n"},
  };
  for (const auto& [what, damaged] : files) {
    std::filesystem::remove(folder_.path() / (std::string(EncryptedStore::kFileName) + ".corrupt"));
    ExpectSetAsideAndEmpty(damaged, what);
  }
}

// The file is complete and undamaged but sealed with the other folder's key, so only the tag check
// can tell.
TEST_F(DamagedStoreFileTest, AFileSealedByAnotherStoreIsCaught) {
  TempFolder other;
  {
    FakeLog log;
    EncryptedStore store(other.path(), log);
    store.SetString("userInfo", kToken);
    ASSERT_TRUE(store.Flush());
  }
  WriteSession();
  ExpectSetAsideAndEmpty(ReadBytes(other.path() / EncryptedStore::kFileName), "other store's file");
}

TEST_F(DamagedStoreFileTest, AKeyFileFromAnotherStoreIsCaught) {
  WriteSession();
  TempFolder other;
  {
    FakeLog log;
    // Opening a store is enough to create its key file; nothing needs to be set or flushed.
    EncryptedStore store(other.path(), log);
  }
  const auto keyPath = [](const std::filesystem::path& folder) {
    return folder / EncryptedStore::kKeyFolderName / StoreKeyFile::kFileName;
  };
  std::filesystem::copy_file(keyPath(other.path()), keyPath(folder_.path()),
                             std::filesystem::copy_options::overwrite_existing);
  // Writes back the very bytes that were there, so the exchanged key is the only difference.
  ExpectSetAsideAndEmpty(ReadBytes(StoreFile()), "key of another store");
}

TEST_F(DamagedStoreFileTest, ALostKeyMeansANewKeyAndTheOldFileSetAside) {
  WriteSession();
  const std::string sealed = ReadBytes(StoreFile());
  std::filesystem::remove(folder_.path() / EncryptedStore::kKeyFolderName /
                          StoreKeyFile::kFileName);
  // Without its key the old file cannot be opened again. The helper's write and reopening show
  // that the new key was saved and is used from then on.
  ExpectSetAsideAndEmpty(sealed, "lost key");
}

// Three damaged files in a row must end up under three names: the plain ".corrupt" first, then
// ".corrupt.1" and ".corrupt.2".
TEST_F(EncryptedStoreTest, AnEarlierCorruptFileIsNeverReplaced) {
  const std::string base = std::string(EncryptedStore::kFileName) + ".corrupt";
  const std::string damaged[] = {"first damage", "second damage", "third damage"};
  for (const std::string& bytes : damaged) {
    WriteBytes(StoreFile(), bytes);
    // A new log for each round, so each open must report exactly one error of its own.
    FakeLog log;
    EncryptedStore store(folder_.path(), log);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
  EXPECT_EQ(ReadBytes(folder_.path() / base), "first damage");
  EXPECT_EQ(ReadBytes(folder_.path() / (base + ".1")), "second damage");
  EXPECT_EQ(ReadBytes(folder_.path() / (base + ".2")), "third damage");
}

TEST_F(EncryptedStoreTest, AFileThatCannotBeSetAsideIsNeverOverwritten) {
  WriteBytes(StoreFile(), "evidence");
  const std::string base = std::string(EncryptedStore::kFileName) + ".corrupt";
  WriteBytes(folder_.path() / base, "");
  // With the plain name this takes 1000 names, the last being ".corrupt.999". The store then finds
  // no free name, leaves the damaged file alone and works from memory only.
  for (int i = 1; i < 1000; ++i) WriteBytes(folder_.path() / (base + "." + std::to_string(i)), "");

  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  EXPECT_FALSE(store.Persistent());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  store.SetString("phoneNumber", kPhone);
  // Values can still be set and read during this run, though none of them will be saved.
  EXPECT_EQ(store.GetString("phoneNumber"), kPhone);
  // The refused flush adds the second error; the first came from opening.
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_EQ(ReadBytes(StoreFile()), "evidence");
}

TEST_F(EncryptedStoreTest, SomethingOtherThanAFileInItsPlaceIsSetAside) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and get the path as their
    // argument.
    void (*make)(const std::filesystem::path&);
    const char* reason;  // what the log line must say
  };
  // None of these can be treated as ordinary bytes to read: opening a pipe with no writer would
  // block, the large file is one byte over the limit, and the link points at a name that does not
  // exist, so a check that follows links would report that nothing is there.
  const Case cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "not a regular file"},
      {"a pipe, which must not hang the start",
       [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a file too large to be a store, which must not be loaded",
       [](const std::filesystem::path& p) {
         WriteBytes(p, "");
         std::filesystem::resize_file(p, EncryptedStore::kMaxFileSize + 1);  // sparse: cheap
       },
       "larger than"},
      {"a symbolic link",
       [](const std::filesystem::path& p) {
         std::filesystem::create_symlink(p.parent_path() / "elsewhere", p);
       },
       "symbolic link"},
  };
  for (const Case& c : cases) {
    // A folder of its own for each case keeps the plain ".corrupt" name free.
    TempFolder folder;
    const auto file = folder.path() / EncryptedStore::kFileName;
    c.make(file);
    FakeLog log;
    EncryptedStore store(folder.path(), log);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.what;
    EXPECT_TRUE(log.Contains(c.reason)) << c.what;
    EXPECT_TRUE(store.Persistent()) << c.what;
    // Looked up by name and not read, because reading would block on the pipe and fail on the
    // link.
    EXPECT_TRUE(
        FileNames(folder.path()).contains(std::string(EncryptedStore::kFileName) + ".corrupt"))
        << c.what;
    store.SetString("a", "b");
    EXPECT_TRUE(store.Flush()) << c.what;
    // symlink_status does not follow links, so this proves that a real file now stands in the
    // place and that nothing was written through a link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << c.what;
  }
}

// Serves to tell a rewrite from a skipped one. A flush renames a temporary file over the old one,
// and as both exist at that moment the new file has a different inode; a skipped flush leaves the
// inode as it was.
ino_t InodeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

TEST_F(EncryptedStoreTest, AFlushWithoutChangesWritesNothing) {
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  // With nothing to write the flush still succeeds, and it creates no file.
  ASSERT_TRUE(store.Flush());
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));

  store.SetString("phoneNumber", kPhone);
  ASSERT_TRUE(store.Flush());
  const ino_t written = InodeOf(StoreFile());
  ASSERT_TRUE(store.Flush());
  store.SetString("phoneNumber", kPhone);
  store.DeleteAll();
  store.SetString("phoneNumber", kPhone);
  // Equal content after a round trip through DeleteAll still counts as a change; a same-value
  // set on its own does not.
  ASSERT_TRUE(store.Flush());
  const ino_t rewritten = InodeOf(StoreFile());
  EXPECT_NE(rewritten, written);
  store.SetString("phoneNumber", kPhone);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(InodeOf(StoreFile()), rewritten);
}

TEST_F(EncryptedStoreTest, AFailedFlushSaysSoAndTheNextOneCatchesUp) {
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  store.SetString("userInfo", kToken);
  // A non-empty folder in the file's place makes the final rename fail, even for root.
  std::filesystem::create_directories(StoreFile() / "blocker");
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  ExpectNoSecretIn(log);
  // Comparing the exact set shows that only the blocking folder and the key folder are there.
  EXPECT_EQ(FileNames(folder_.path()),
            (std::set<std::string>{EncryptedStore::kFileName, EncryptedStore::kKeyFolderName}))
      << "the temporary file is left behind";

  std::filesystem::remove_all(StoreFile());
  // No value is set in between, so the store must remember by itself that its changes are still
  // due.
  EXPECT_TRUE(store.Flush());
  EncryptedStore reopened(folder_.path(), log);
  EXPECT_EQ(reopened.GetString("userInfo"), kToken);
}

TEST_F(EncryptedStoreTest, ABackgroundFlushIsOnDiskOnceTheStoreIsClosed) {
  {
    FakeLog log;
    EncryptedStore store(folder_.path(), log);
    // Many requests while earlier ones are still being written: the last one asked for counts.
    for (int generation = 1; generation <= 40; ++generation) {
      // List and time carry the same generation number, so a file that mixes two requests, or
      // holds an older one, would show up in the final comparison.
      store.PutString("allVodomats", std::to_string(generation) + LargeValue());
      store.SetString("savedTime", std::to_string(generation));
      // True means that the request was accepted, not that the file is written. Closing the store
      // at the end of this block has to wait for the last write.
      ASSERT_TRUE(store.FlushSoon());
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  }
  FakeLog log;
  EncryptedStore reopened(folder_.path(), log);
  EXPECT_EQ(reopened.GetString("savedTime"), "40");
  EXPECT_EQ(reopened.GetString("allVodomats"), "40" + LargeValue());
}

TEST_F(EncryptedStoreTest, AFlushAfterABackgroundFlushIsOnDiskWhenItReturns) {
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  store.SetString("allVodomats", LargeValue());
  ASSERT_TRUE(store.FlushSoon());
  // Changed after the background request: the plain flush must not take the map the writer
  // was handed for the whole story.
  store.SetString("userInfo", kToken);
  ASSERT_TRUE(store.Flush());
  {
    FakeLog readLog;
    // Opened while the first store is still alive, so closing that store cannot be what completed
    // the write.
    EncryptedStore reader(folder_.path(), readLog);
    EXPECT_EQ(reader.GetString("allVodomats"), LargeValue());
    EXPECT_EQ(reader.GetString("userInfo"), kToken);
  }
  // A sign-out right after a background flush: nothing of the old session may come back.
  store.SetString("allVodomats", "later" + LargeValue());
  ASSERT_TRUE(store.FlushSoon());
  store.DeleteAll();
  // Must outlast the background write just asked for: if that one finished later, it would put the
  // old session back on disk.
  ASSERT_TRUE(store.Flush());
  FakeLog readLog;
  EncryptedStore reader(folder_.path(), readLog);
  ExpectEmpty(reader);
  EXPECT_FALSE(reader.HasKey("allVodomats"));
}

TEST_F(EncryptedStoreTest, AFailedBackgroundFlushIsLoggedAndWrittenByTheNextFlush) {
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  // Made after the store is opened; a folder already there at opening would be set aside instead
  // of blocking the write.
  std::filesystem::create_directories(StoreFile() / "blocker");
  store.SetString("userInfo", kToken);
  // The write fails later on the writer's side, so the request itself still succeeds.
  ASSERT_TRUE(store.FlushSoon());
  // The writer says so in the log; a watchdog, not a timing, bounds the wait.
  for (int i = 0; i < 2000 && log.Count(LogLevel::Error) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  ExpectNoSecretIn(log);

  // Nothing has changed since, yet the changes the writer could not write are still due.
  std::filesystem::remove_all(StoreFile());
  EXPECT_TRUE(store.Flush());
  FakeLog readLog;
  EncryptedStore reopened(folder_.path(), readLog);
  EXPECT_EQ(reopened.GetString("userInfo"), kToken);
}

TEST_F(EncryptedStoreTest, ABackgroundFlushOfAStoreKeptInMemoryFailsAtOnce) {
  WriteBytes(StoreFile(), "evidence");
  const std::string base = std::string(EncryptedStore::kFileName) + ".corrupt";
  WriteBytes(folder_.path() / base, "");
  // All 1000 names for setting a file aside are taken again, so the store stays in memory.
  for (int i = 1; i < 1000; ++i) WriteBytes(folder_.path() / (base + "." + std::to_string(i)), "");
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  ASSERT_FALSE(store.Persistent());
  store.SetString("phoneNumber", kPhone);
  // With no file to write to, the answer is known at once and no writer has to find out; the
  // refusal is logged as the second error after the one from opening.
  EXPECT_FALSE(store.FlushSoon());
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_EQ(ReadBytes(StoreFile()), "evidence");
}

// A machine list is let go from memory once a file holds it; every later read and write takes it
// back from that file, and nothing is let go that no file holds yet.
TEST_F(EncryptedStoreTest, ABigValueIsLetGoOnlyOnceWrittenAndReadBackWhenWanted) {
  // The test's list must be big enough to be let go, or the memory checks below would mean
  // nothing.
  static_assert(EncryptedStore::kLetGoBytes <= (1u << 20));
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  store.PutString("allVodomats", LargeValue());
  store.SetString("phoneNumber", kPhone);
  const std::size_t small = kPhone.size();
  // Counts the bytes of values and not of keys: 1,048,576 for the list and 10 for the phone.
  EXPECT_EQ(store.ResidentBytes(), LargeValue().size() + small);

  // A flush that fails leaves the memory as the value's one copy.
  std::filesystem::create_directories(StoreFile() / "blocker");
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.ResidentBytes(), LargeValue().size() + small);
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  std::filesystem::remove_all(StoreFile());

  ASSERT_TRUE(store.Flush());
  // Only the ten bytes of the phone stay; the list is now on disk alone.
  EXPECT_EQ(store.ResidentBytes(), small);
  EXPECT_TRUE(store.HasKey("allVodomats"));
  EXPECT_EQ(store.GetString("allVodomats"), LargeValue());
  EXPECT_EQ(store.ResidentBytes(), small) << "a read back is not kept";

  // Rewritten twice with the list only on disk, in the background and in the foreground.
  store.SetString("savedTime", "01.01.2027 12:00:00");
  // The new file must contain the list as well, so the writer has to carry it over from the old
  // file before that file is replaced.
  ASSERT_TRUE(store.FlushSoon());
  store.SetString("userInfo", kToken);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(store.GetString("allVodomats"), LargeValue());
  // The same text put again is written again, not compared with the file.
  store.PutString("allVodomats", LargeValue());
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "only the blocked flush";

  FakeLog readLog;
  EncryptedStore reopened(folder_.path(), readLog);
  EXPECT_EQ(reopened.GetString("allVodomats"), LargeValue());
  EXPECT_EQ(reopened.GetString("savedTime"), "01.01.2027 12:00:00");
  EXPECT_EQ(reopened.GetString("userInfo"), kToken);
  EXPECT_EQ(readLog.Count(LogLevel::Error), 0u);
}

TEST_F(EncryptedStoreTest, AFileDamagedAfterABigValueWasLetGoLosesOnlyThatValue) {
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  store.PutString("allVodomats", LargeValue());
  store.SetString("phoneNumber", kPhone);
  ASSERT_TRUE(store.Flush());
  // The list now exists only in the file just overwritten, while the phone is still held in
  // memory.
  WriteBytes(StoreFile(), "damaged behind the store's back");

  // The failed read is logged and gives an empty optional, as for an absent key.
  EXPECT_FALSE(store.GetString("allVodomats").has_value());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(store.GetString("phoneNumber"), kPhone);

  store.SetString("savedTime", "01.01.2027 12:00:00");
  // Saves what memory still holds and gives up the list, so one lost value does not block later
  // saves. The overwritten file is set aside and not replaced, as the checks below show.
  ASSERT_TRUE(store.Flush());
  EXPECT_FALSE(store.HasKey("allVodomats")) << "the list is gone and must be fetched again";
  const std::set<std::string> names = FileNames(folder_.path());
  EXPECT_TRUE(names.contains(std::string(EncryptedStore::kFileName) + ".corrupt"));
  EXPECT_EQ(ReadBytes(folder_.path() / (std::string(EncryptedStore::kFileName) + ".corrupt")),
            "damaged behind the store's back");
  ExpectNoSecretIn(log);

  FakeLog readLog;
  EncryptedStore reopened(folder_.path(), readLog);
  EXPECT_FALSE(reopened.HasKey("allVodomats"));
  EXPECT_EQ(reopened.GetString("phoneNumber"), kPhone);
  EXPECT_EQ(reopened.GetString("savedTime"), "01.01.2027 12:00:00");
  EXPECT_EQ(readLog.Count(LogLevel::Error), 0u);
}

TEST_F(EncryptedStoreTest, TemporariesOfAnInterruptedFlushAreCleanedAtOpen) {
  WriteSession();
  // Only the name decides: the ending of sixteen hex digits is removed, while the lookalike ending
  // in "mine" is left alone.
  const std::string temporary = std::string(EncryptedStore::kFileName) + ".tmp-0123456789abcdef";
  const std::string lookalike = std::string(EncryptedStore::kFileName) + ".tmp-mine";
  WriteBytes(folder_.path() / temporary, "half a flush");
  WriteBytes(folder_.path() / lookalike, "someone else's");
  FakeLog log;
  EncryptedStore store(folder_.path(), log);
  EXPECT_EQ(store.GetString("phoneNumber"), kPhone);
  const std::set<std::string> names = FileNames(folder_.path());
  EXPECT_FALSE(names.contains(temporary));
  EXPECT_TRUE(names.contains(lookalike));
}

}  // namespace
}  // namespace rorizar
