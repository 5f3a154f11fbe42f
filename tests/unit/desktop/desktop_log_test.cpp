/*
 * Checks what DesktopLog writes to its file and to a console descriptor: the stamp, masking,
 * escaping, shortening, file permissions and rotation. The fixture gives each test a folder of its
 * own, a temporary file in place of the console and a clock that stands still, so whole lines can
 * be compared exactly. Most tests log inside an inner scope, so that the log is destroyed before
 * its file is read back.
 */
#include "platform/desktop/desktop_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/fixed_wall_clock.hpp"

namespace rorizar {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A final line break adds no empty entry, so the size of the result is the number of records. A
// raw line break inside a record would show up as an extra entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class DesktopLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that happen at the same time out of each
    // other's folders. The folder is still emptied first, because ids are reused and a crashed run
    // leaves its files behind, which an appending log would then add to.
    dir_ = std::filesystem::temp_directory_path() /
           ("rorizar_log_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    console_ = std::tmpfile();
    ASSERT_NE(console_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no console file, and
    // fclose must not be given null.
    if (console_) std::fclose(console_);
    std::filesystem::remove_all(dir_);
  }
  // Returns everything written so far. The stream's position serves as the length, which relies on
  // the log's writes through the shared descriptor leaving it at the end. Reading up to that
  // length puts the position back there, so a second call returns the same text again.
  std::string Console() {
    std::fflush(console_);
    const long size = std::ftell(console_);
    // ftell gives -1 on failure, which is read as an empty console rather than turned into a huge
    // size.
    std::string out(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
    std::rewind(console_);
    out.resize(std::fread(out.data(), 1, out.size(), console_));
    return out;
  }
  int ConsoleFd() { return ::fileno(console_); }

  std::filesystem::path dir_;
  std::FILE* console_ = nullptr;
  // 2020-09-13 12:26:40.250 UTC, shown at +03:00.
  fakes::FixedWallClock clock_{1600000000250LL, 3 * 3600};
};

TEST_F(DesktopLogTest, StampsLevelAndLocalTimeToConsoleAndFile) {
  const auto path = dir_ / "client.log";
  {
    DesktopLog log(path.string(), clock_, ConsoleFd());
    ASSERT_TRUE(log.FileOpen());
    log.Info("started");
    log.Warning("Water idVodomat, volume or card not set");
    log.Error("Too much objects AppManager");
  }
  const std::vector<std::string> expected = {
      "2020-09-13 15:26:40.250 [Info] started",
      "2020-09-13 15:26:40.250 [Warning] Water idVodomat, volume or card not set",
      "2020-09-13 15:26:40.250 [Error] Too much objects AppManager",
  };
  EXPECT_EQ(Lines(ReadAll(path)), expected);
  EXPECT_EQ(Lines(Console()), expected);
}

// A whole reply body logged by a request (80 KB for the machine list) must not flood the
// console; the file keeps it whole.
TEST_F(DesktopLogTest, LongLinesAreShortenedOnTheConsoleOnlyAndNeverMidCharacter) {
  const auto path = dir_ / "client.log";
  // Cyrillic letters take two bytes each in UTF-8, so one repeat is 37 bytes and the loop stops
  // after 136 of them, at 5032 bytes. Plain ASCII could not show a cut inside a character.
  std::string body;
  while (body.size() < 5000) body += "ул. Луначарского, 180; ";
  {
    DesktopLog log(path.string(), clock_, ConsoleFd());
    log.Info("Response: " + body);
  }
  const auto file = Lines(ReadAll(path));
  ASSERT_EQ(file.size(), 1u);
  EXPECT_NE(file[0].find(body), std::string::npos);
  const auto console = Lines(Console());
  ASSERT_EQ(console.size(), 1u);
  EXPECT_LT(console[0].size(), 500u);
  EXPECT_NE(console[0].find("more bytes in the log file)"), std::string::npos);
  // Every byte before the note is part of whole UTF-8 characters of the original line.
  const std::string head = console[0].substr(0, console[0].find("… ("));
  // The shortened text must be an exact beginning of the file's line, stamp included.
  EXPECT_EQ(file[0].compare(0, head.size(), head), 0);
  ASSERT_FALSE(head.empty());
  ASSERT_LT(head.size(), file[0].size());
  // The byte after the cut starts a character: the cut fell between two.
  EXPECT_NE(static_cast<unsigned char>(file[0][head.size()]) & 0xC0, 0x80u)
      << "cut inside a character";
}

TEST_F(DesktopLogTest, FileIsOwnerOnlyAndAppendedTo) {
  const auto path = dir_ / "client.log";
  { DesktopLog(path.string(), clock_, -1).Info("first run"); }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask leaves out the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  { DesktopLog(path.string(), clock_, -1).Info("second run"); }
  const auto lines = Lines(ReadAll(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("first run"), std::string::npos);
  EXPECT_NE(lines[1].find("second run"), std::string::npos);
}

TEST_F(DesktopLogTest, SecretsNeverReachTheFileOrTheConsole) {
  const auto path = dir_ / "client.log";
  {
    DesktopLog log(path.string(), clock_, ConsoleFd());
    log.Info(
        "Endpoint: http://127.0.0.1/login, \nParams: ,\nResponse: "
        "{\"access_token\":\"SECRET1\",\"user\":{}}");
    log.Info("Token: SECRET2");
    // Here the name follows a line break instead of starting the message, and it is in lower case.
    // The value must be masked all the same, with the name left as it was written.
    log.Info("headers\ntoken: SECRET3");
  }
  for (const std::string& text : {ReadAll(path), Console()}) {
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_NE(text.find("\"access_token\":\"***\""), std::string::npos) << text;
    EXPECT_NE(text.find("Token: ***"), std::string::npos) << text;
    EXPECT_NE(text.find("token: ***"), std::string::npos) << text;
  }
}

TEST_F(DesktopLogTest, ConcurrentWritersNeverInterleaveWithinALine) {
  const auto path = dir_ / "client.log";
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  {
    DesktopLog log(path.string(), clock_, -1);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&log, t] {
        // Each thread writes one letter 200 times, so a record mixed from two threads would hold
        // two different letters or have the wrong length.
        const std::string payload(200, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) log.Info(payload);
      });
    }
    for (auto& w : writers) w.join();
  }
  const auto lines = Lines(ReadAll(path));
  // 4 threads with 500 lines each make 2000 records; a lost or split one changes the count.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : lines) {
    const std::string prefix = "2020-09-13 15:26:40.250 [Info] ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    const std::string payload = line.substr(prefix.size());
    // The length is asserted first because the next check reads payload[0].
    ASSERT_EQ(payload.size(), 200u);
    EXPECT_EQ(payload.find_first_not_of(payload[0]), std::string::npos) << "interleaved line";
  }
}

TEST_F(DesktopLogTest, UnwritableFileFallsBackToTheConsole) {
  // The parent folder does not exist, and the log must not create it: the last check finds no file
  // there.
  const auto path = dir_ / "missing-folder" / "client.log";
  DesktopLog log(path.string(), clock_, ConsoleFd());
  EXPECT_FALSE(log.FileOpen());
  log.Info("still logged");
  const std::string console = Console();
  EXPECT_NE(console.find("cannot be opened"), std::string::npos) << console;
  EXPECT_NE(console.find("[Info] still logged"), std::string::npos) << console;
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A reply body with line breaks must not become records of its own: each record is one line.
TEST_F(DesktopLogTest, ControlCharactersAreEscapedSoNoTextForgesARecord) {
  const auto path = dir_ / "client.log";
  {
    DesktopLog log(path.string(), clock_, ConsoleFd());
    log.Warning("body\n2020-09-13 15:26:40.250 [Error] forged\r\x1b[2J\x7f tab\tkept");
    // U+2028 and U+0085 are line breaks to Unicode-aware readers, though std::getline does not
    // split on them. Only the exact comparison below shows that they were escaped.
    log.Info("line \u2028separator and next\u0085line");
  }
  const std::vector<std::string> expected = {
      "2020-09-13 15:26:40.250 [Warning] body\\n2020-09-13 15:26:40.250 [Error] "
      "forged\\r\\x1b[2J\\x7f tab\tkept",
      "2020-09-13 15:26:40.250 [Info] line \\u2028separator and next\\u0085line",
  };
  EXPECT_EQ(Lines(ReadAll(path)), expected);
  EXPECT_EQ(Lines(Console()), expected);
}

TEST_F(DesktopLogTest, PhoneNumbersNeverReachTheFileOrTheConsole) {
  const auto path = dir_ / "client.log";
  {
    DesktopLog log(path.string(), clock_, ConsoleFd());
    log.Info(R"(Response: {"user":{"phone":"79041234567"}})");
    log.Info("typed + 8 (904) 123-45-67");
  }
  for (const std::string& text : {ReadAll(path), Console()}) {
    EXPECT_EQ(text.find("1234567"), std::string::npos) << text;
    // The fixed stamp contains no 904 of its own. With a running clock the milliseconds could
    // match and fail this check by chance.
    EXPECT_EQ(text.find("904"), std::string::npos) << text;
    // All digits but the last two become stars, one for one: the 11 digits of 79041234567 give
    // nine stars and 67. In the typed number the spaces, brackets and dashes stay where they were.
    EXPECT_NE(text.find(R"("phone":"*********67")"), std::string::npos) << text;
    EXPECT_NE(text.find("+ * (***) ***-**-67"), std::string::npos) << text;
  }
}

// A link planted where the log goes must not receive the log, wherever it points; a file left
// readable by others is made private.
TEST_F(DesktopLogTest, APlantedLinkIsRefusedAndAnOpenFileIsMadePrivate) {
  const auto target = dir_ / "elsewhere.txt";
  { std::ofstream(target) << "someone else's file\n"; }
  const auto link = dir_ / "client.log";
  std::filesystem::create_symlink(target, link);
  {
    DesktopLog log(link.string(), clock_, ConsoleFd());
    EXPECT_FALSE(log.FileOpen());
    log.Info("secret history");
  }
  // The target keeps its text unchanged, so nothing was written through the link before it was
  // refused.
  EXPECT_EQ(ReadAll(target), "someone else's file\n");
  EXPECT_NE(Console().find("symbolic link"), std::string::npos) << Console();

  const auto open = dir_ / "open.log";
  { std::ofstream(open) << "old\n"; }
  ::chmod(open.c_str(), 0644);
  { DesktopLog(open.string(), clock_, -1).Info("new"); }
  struct stat st {};
  ASSERT_EQ(::stat(open.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Tightening the permissions must not empty the file: the old line stays and the new one follows
  // it.
  EXPECT_EQ(Lines(ReadAll(open)).size(), 2u);
}

TEST_F(DesktopLogTest, AFullFileIsRotatedKeepingTwoOlderOnes) {
  const auto path = dir_ / "client.log";
  const std::string prefix = "2020-09-13 15:26:40.250 [Info] ";
  const std::string payload(65, 'x');
  // The stamp and level take 31 bytes, the number 3, the payload 65 and the line break 1. Ten
  // records therefore fill the 1000 byte limit exactly.
  ASSERT_EQ(prefix.size() + 3 + payload.size() + 1, 100u) << "100 bytes a record";
  DesktopLogLimits limits;
  limits.maxFileBytes = 1000;
  limits.keptFiles = 2;
  {
    DesktopLog log(path.string(), clock_, -1, limits);
    // Counting from 100 keeps every number three digits wide, so all records have the same size
    // and the number can be cut out at a fixed place.
    for (int i = 0; i < 100; ++i) log.Info(std::to_string(100 + i) + payload);
  }
  const auto numbered = [&](int n) {
    return std::filesystem::path(path.string() + "." + std::to_string(n));
  };
  ASSERT_TRUE(std::filesystem::exists(numbered(1)));
  ASSERT_TRUE(std::filesystem::exists(numbered(2)));
  EXPECT_FALSE(std::filesystem::exists(numbered(3)));
  std::vector<std::string> kept;
  // Oldest file first: a higher number means an older file. The 100 records end with 170 to 179 in
  // the second file, 180 to 189 in the first and 190 to 199 in the current one.
  for (const auto& file : {numbered(2), numbered(1), path}) {
    EXPECT_LE(std::filesystem::file_size(file), 1000u) << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    for (const auto& line : Lines(ReadAll(file))) kept.push_back(line.substr(prefix.size(), 3));
  }
  // The newest records, in order, with none lost between the files.
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), "199");
  for (std::size_t i = 1; i < kept.size(); ++i) {
    EXPECT_EQ(std::stoi(kept[i]), std::stoi(kept[i - 1]) + 1) << i;
  }
  EXPECT_EQ(kept.size(), 30u) << "three files of ten records each";
}

}  // namespace
}  // namespace rorizar
