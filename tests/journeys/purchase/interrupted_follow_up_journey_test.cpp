// A purchase whose client is killed (SIGKILL) in the middle of the order's follow-up, headless
// on real time against the development backend: the client is started again on the same data
// folder, and the follow-up comes back by itself and reaches the order's end, within its two
// minutes and after them; a customer who signs out instead leaves nothing to come back. The
// backend's database must hold exactly one order, charged once, whatever the restarts did.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/customer_texts.hpp"
#include "tests/fakes/child_process.hpp"
#include "tests/journeys/end_to_end/service_calls.hpp"
#include "tests/journeys/end_to_end/view_dump.hpp"

namespace rorizar {
namespace {

using journey::DevServer;
using journey::DevServerOptions;
using journey::ProgramResult;
using journey::ReadDump;
using journey::RunningProgram;
using journey::ServiceCalls;
using journey::ShownText;
using journey::TempFolder;

const std::string kClient = std::string(RORIZAR_BINARY_DIR) + "/src/rorizar";
const std::string kDevServer = std::string(RORIZAR_BINARY_DIR) + "/devserver/rorizar-devserver";
const std::string kScripts = std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/scripts/";
const std::string kAdminToken = "journey-admin-token-resume";
const std::string kPhone = "79001234567";
constexpr const char* kStatus = "PaymentScreen/TimerPopUp/Panel/Status";

// One number from the devserver's database, which is read only here.
long long Count(const std::string& databasePath, const std::string& sql) {
  sqlite3* db = nullptr;
  long long value = -1;
  if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    } else {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// The backend, a customer with a bound card, and the client's runs on one data folder.
class Journey {
 public:
  Journey(const std::string& name, const std::string& orderStepMs, const std::string& language)
      : name_(name), language_(language) {
    DevServerOptions options;
    options.extraArgs = {"--order-step-ms", orderStepMs, "--admin-token", kAdminToken};
    server_ = std::make_unique<DevServer>(kDevServer, folder_.Path(), options);
    const ServiceCalls service(server_->Address(), kAdminToken);
    bound_ = !service.BindCard(service.SignIn(kPhone)).empty();
  }

  bool Bound() const { return bound_; }
  std::string Folder() const { return folder_.Path(); }

  std::vector<std::string> Command(const std::string& script) const {
    return {kClient,         "--headless",
            "--lang",        language_,
            "--location",    "none",
            "--data-dir",    folder_.Path() + "/data",
            "--screenshots", folder_.Path() + "/shots",
            "--dumps",       folder_.Path(),
            "--set",         "servAddress=" + server_->Address(),
            "--script",      kScripts + script};
  }

  // Buys, and kills the client once its follow-up has been showing for a second.
  void BuyAndKill() {
    RunningProgram client(Command("resume_buy.script"), folder_.Path());
    const std::string following = folder_.Path() + "/following.json";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(following) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!std::filesystem::exists(following)) {
      const ProgramResult failed = client.Finish(5);
      FAIL() << "the follow-up never showed\n"
             << failed.out << "\n--- stderr\n"
             << failed.err.substr(0, 20000);
    }
    // The dump is written whole before the script goes on; a moment more makes sure.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    followingSince_ = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(client.Pid(), SIGKILL), 0);
    const ProgramResult killed = client.Finish(30);
    EXPECT_NE(killed.exitCode, 0) << "killed, not ended";
    ASSERT_EQ(Orders(), 1) << "the first run bought once";
  }

  // Runs the client again with `script` to its end; its exit status.
  ProgramResult Run(const std::string& script) {
    RunningProgram client(Command(script), folder_.Path());
    return client.Finish(300);
  }

  void WaitSinceFollowUp(std::chrono::seconds seconds) const {
    std::this_thread::sleep_until(followingSince_ + seconds);
  }

  // The sum the payment screen showed for the purchase, as the first run left it.
  std::string Sum() const {
    const auto sum =
        ShownText(ReadDump(folder_.Path() + "/following.json"), "PaymentScreen/Sum/Input");
    return sum.value_or("(no sum)");
  }

  long long Orders() const { return Count(Database(), "SELECT count(*) FROM orders"); }
  long long Charges() const {
    return Count(Database(), "SELECT count(*) FROM orders WHERE amount - bonus_spent > 0.001");
  }

  // Kept after the run, for a person to look at.
  void KeepShots() const {
    const std::string kept = std::string(RORIZAR_BINARY_DIR) + "/journey_shots/" + name_;
    std::error_code ignored;
    std::filesystem::remove_all(kept, ignored);
    std::filesystem::create_directories(kept, ignored);
    std::filesystem::copy(folder_.Path() + "/shots", kept,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ignored);
  }

 private:
  std::string Database() const { return folder_.Path() + "/devserver.sqlite"; }

  std::string name_;
  std::string language_;
  TempFolder folder_;
  std::unique_ptr<DevServer> server_;
  bool bound_ = false;
  std::chrono::steady_clock::time_point followingSince_;
};

bool Built() {
  return std::filesystem::exists(kClient) && std::filesystem::exists(kDevServer);
}

// The order stays accepted for 20 s, then goes to the machine: the restarted client sees it
// accepted, with less than the two minutes left, and follows it to the end.
TEST(InterruptedFollowUpJourney, AKilledClientTakesTheFollowUpUpAgainWithinItsTwoMinutes) {
  if (!Built()) GTEST_SKIP() << "the client or the devserver is not built";
  struct Case {
    const char* language;
    Language texts;
  };
  const Case cases[] = {{"ru", Language::Russian}, {"en", Language::English}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Journey journey(std::string("resume_within_") + c.language, "20000", c.language);
    ASSERT_TRUE(journey.Bound());
    ASSERT_NO_FATAL_FAILURE(journey.BuyAndKill());
    const ProgramResult again = journey.Run("resume_follow_up.script");
    journey.KeepShots();
    ASSERT_EQ(again.exitCode, 0) << again.out << "\n--- stderr\n" << again.err.substr(0, 20000);

    const auto resumedDump = ReadDump(journey.Folder() + "/resumed.json");
    EXPECT_EQ(ShownText(resumedDump, "PaymentScreen/VodomatNumber"),
              Text(TextId::MachineNumber, c.texts, {"5003"}));
    // The countdown with the time left, and the status the machine reported, whatever its words.
    const std::string wait = Text(TextId::OrderWait, c.texts, {"@@", "##"});
    const std::string before = wait.substr(0, wait.find("@@"));
    const std::string between =
        wait.substr(wait.find("@@") + 2, wait.find("##") - wait.find("@@") - 2);
    const auto resumed = ShownText(resumedDump, kStatus);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->rfind(before, 0), 0u) << *resumed;
    const std::size_t countdownEnd = resumed->find(between, before.size());
    ASSERT_NE(countdownEnd, std::string::npos) << *resumed;
    EXPECT_GT(resumed->size(), countdownEnd + between.size()) << "a status: " << *resumed;
    const int left = std::stoi(resumed->substr(before.size(), countdownEnd - before.size()));
    EXPECT_LT(left, 120) << "time has passed";
    EXPECT_GT(left, 60);
    const auto ended = ShownText(ReadDump(journey.Folder() + "/resumed-end.json"), kStatus);
    EXPECT_EQ(ended, Text(TextId::OrderSuccess, c.texts, {journey.Sum()})) << "the sum kept";
    EXPECT_EQ(journey.Orders(), 1) << "never bought again";
    EXPECT_EQ(journey.Charges(), 1);
  }
}

// The machine has long poured the water when the client comes back after the two minutes: one
// question, and the success is shown.
TEST(InterruptedFollowUpJourney, AfterTheTwoMinutesTheOrderIsAskedOnceAndItsEndShown) {
  if (!Built()) GTEST_SKIP() << "the client or the devserver is not built";
  Journey journey("resume_after_window", "2000", "ru");
  ASSERT_TRUE(journey.Bound());
  ASSERT_NO_FATAL_FAILURE(journey.BuyAndKill());
  journey.WaitSinceFollowUp(std::chrono::seconds(122));
  const ProgramResult again = journey.Run("resume_after_window.script");
  journey.KeepShots();
  ASSERT_EQ(again.exitCode, 0) << again.out << "\n--- stderr\n" << again.err.substr(0, 20000);
  const auto ended = ShownText(ReadDump(journey.Folder() + "/ended.json"), kStatus);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, Text(TextId::OrderSuccess, Language::Russian, {journey.Sum()}));
  EXPECT_NE(again.err.find("s of it left"), std::string::npos);
  std::size_t asked = 0;
  for (std::size_t at = again.err.find("/api/v1/order/"); at != std::string::npos;
       at = again.err.find("/api/v1/order/", at + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 1u) << "asked once, never bought";
  EXPECT_EQ(journey.Orders(), 1);
  EXPECT_EQ(journey.Charges(), 1);
}

// A customer who signs out while the follow-up is back leaves nothing for a later start.
TEST(InterruptedFollowUpJourney, SigningOutInBetweenForgetsTheOrder) {
  if (!Built()) GTEST_SKIP() << "the client or the devserver is not built";
  Journey journey("resume_sign_out", "60000", "ru");
  ASSERT_TRUE(journey.Bound());
  ASSERT_NO_FATAL_FAILURE(journey.BuyAndKill());
  const ProgramResult signedOut = journey.Run("resume_sign_out.script");
  ASSERT_EQ(signedOut.exitCode, 0) << signedOut.out << "\n--- stderr\n"
                                   << signedOut.err.substr(0, 20000);
  const ProgramResult later = journey.Run("resume_nothing.script");
  journey.KeepShots();
  ASSERT_EQ(later.exitCode, 0) << later.out << "\n--- stderr\n" << later.err.substr(0, 20000);
  EXPECT_EQ(later.err.find("/api/v1/order/"), std::string::npos) << "nothing asked about";
  EXPECT_EQ(journey.Orders(), 1);
  EXPECT_EQ(journey.Charges(), 1);
}

}  // namespace
}  // namespace rorizar
