#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/encrypted_store.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/unit/store/store_test_folder.hpp"

namespace rorizar {
namespace {

using fakes::FakeLog;
using store_test::FileNames;
using store_test::TempFolder;

constexpr int kKeys = 6;
// Large enough that a write takes a while, so kills land inside it and not only between flushes.
constexpr std::size_t kFiller = 24 << 10;

std::string KeyName(int i) {
  return "k" + std::to_string(i);
}

// Every value of one flush names its generation, so a map put together from two flushes shows.
std::string ValueFor(long generation, int key) {
  return std::to_string(generation) + ":" +
         std::string(kFiller + static_cast<std::size_t>(key), static_cast<char>('a' + key));
}

// Returns the generation the whole map belongs to: 0 for an empty store, -1 for a mixed or
// incomplete one.
long GenerationOf(const EncryptedStore& store) {
  if (!store.HasKey(KeyName(0))) {
    for (int i = 1; i < kKeys; ++i) {
      if (store.HasKey(KeyName(i))) return -1;
    }
    return 0;
  }
  const std::string first = *store.GetString(KeyName(0));
  long generation = -1;
  auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), generation);
  if (error != std::errc{} || generation <= 0) return -1;
  for (int i = 0; i < kKeys; ++i) {
    if (store.GetString(KeyName(i)) != ValueFor(generation, i)) return -1;
  }
  return generation;
}

// The child: carries on from what is on disk and hands a new generation to the background
// writer until it is killed, telling the parent each time with one byte on `progress`; every
// eighth generation it waits for the flush, so generations reach the disk however busy the
// machine is.
[[noreturn]] void WriteGenerationsForever(const std::filesystem::path& folder, int progress) {
  FakeLog log;
  EncryptedStore store(folder, log);
  long generation = GenerationOf(store);
  if (generation < 0 || !store.Persistent()) ::_exit(3);
  for (;;) {
    ++generation;
    for (int i = 0; i < kKeys; ++i) store.SetString(KeyName(i), ValueFor(generation, i));
    const bool asked = generation % 8 == 0 ? store.Flush() : store.FlushSoon();
    if (!asked) ::_exit(4);
    const char tick = 1;
    if (::write(progress, &tick, 1) != 1) ::_exit(5);
  }
}

// Each round kills the writer once it has handed over a chosen number of generations, counted
// from the child itself rather than waited for on a clock: a slow or loaded machine (or a
// sanitizer build) does the same work per round, only more slowly, and the kill still lands
// before the first flush, inside a flush or between flushes as the count falls.
TEST(EncryptedStoreCrash, AKilledWriterLeavesAWholeEarlierOrLaterMap) {
  TempFolder folder;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> generationsBeforeKill(0, 20);

  long last = 0;
  int advanced = 0;
  int interrupted = 0;
  for (int round = 0; round < 200; ++round) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      WriteGenerationsForever(folder.path(), progress[1]);
    }
    ::close(progress[1]);
    const int wanted = generationsBeforeKill(rng);
    int handed = 0;
    char tick = 0;
    while (handed < wanted && ::read(progress[0], &tick, 1) == 1) ++handed;
    ::kill(child, SIGKILL);
    ::close(progress[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer stopped by itself with "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    for (const std::string& name : FileNames(folder.path())) {
      interrupted += name.find(".tmp-") != std::string::npos ? 1 : 0;
    }

    FakeLog log;
    EncryptedStore store(folder.path(), log);
    ASSERT_EQ(log.Count(LogLevel::Error), 0u) << "round " << round << ": " << log.Lines()[0].second;
    const long generation = GenerationOf(store);
    ASSERT_GE(generation, 0) << "round " << round << ": a mixed or incomplete map";
    ASSERT_GE(generation, last) << "round " << round << ": a flushed generation was lost";
    advanced += generation > last ? 1 : 0;
    last = generation;
    for (const std::string& name : FileNames(folder.path())) {
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "round " << round << ": " << name;
      EXPECT_EQ(name.find(".corrupt"), std::string::npos) << "round " << round << ": " << name;
    }
  }
  // Without progress, or without kills that caught a flush half done, the rounds would prove
  // nothing about crashes during a flush.
  RecordProperty("advanced", advanced);
  RecordProperty("interrupted", interrupted);
  EXPECT_GT(advanced, 20);
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace rorizar
