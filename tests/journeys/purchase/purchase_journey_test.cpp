// A whole purchase with the real web view: the client in a window on a virtual X display (the card
// form needs one), driven by a script against the development backend on 127.0.0.1. The script
// binds a card on the form page, finds a machine in the addresses list, buys 5 litres there with
// the card, follows the order to success and opens the history on the home screen. The test
// checks what the screens showed (the dumps) against what the backend's database holds: one
// order, one charge, on the bound card, at the chosen machine.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/number_text.hpp"
#include "tests/fakes/child_process.hpp"
#include "tests/fakes/virtual_display.hpp"
#include "tests/journeys/end_to_end/service_calls.hpp"
#include "tests/journeys/end_to_end/view_dump.hpp"

namespace rorizar {
namespace {

using journey::DevServer;
using journey::DevServerOptions;
using journey::DumpedView;
using journey::ProgramResult;
using journey::ReadDump;
using journey::RunningProgram;
using journey::ServiceCalls;
using journey::ShownText;
using journey::TempFolder;

const std::string kClient = std::string(RORIZAR_BINARY_DIR) + "/src/rorizar";
const std::string kDevServer = std::string(RORIZAR_BINARY_DIR) + "/devserver/rorizar-devserver";
const std::string kScript =
    std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/scripts/purchase_with_bound_card.script";
const std::string kKeyboardScript =
    std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/scripts/purchase_by_keyboard.script";
// Kept after the run, for a person to look at: the test's own folder goes with it.
const std::string kKeptShots = std::string(RORIZAR_BINARY_DIR) + "/journey_shots/purchase";
const std::string kKeptKeyboardShots =
    std::string(RORIZAR_BINARY_DIR) + "/journey_shots/purchase_by_keyboard";
const std::string kAdminToken = "journey-admin-token-keyboard";
const std::string kPhone = "79001234567";
// The machine the script searches for and buys at.
constexpr int kMachineNumber = 5003;

// The devserver's database, read only, one query at a time; every row as its columns' texts.
class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  using Row = std::map<std::string, std::string>;
  std::vector<Row> Rows(const std::string& sql) const {
    std::vector<Row> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const auto* text = sqlite3_column_text(statement, c);
        row[sqlite3_column_name(statement, c)] =
            text != nullptr ? reinterpret_cast<const char*>(text) : "";
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }
  std::string One(const std::string& sql) const {
    const auto rows = Rows(sql);
    if (rows.size() != 1 || rows[0].size() != 1) {
      ADD_FAILURE() << sql << ": " << rows.size() << " rows";
      return "";
    }
    return rows[0].begin()->second;
  }

 private:
  sqlite3* db_ = nullptr;
};

// One shown instance of a row prefab with its parts' texts by their path below the row.
struct ShownRow {
  std::map<std::string, std::string> texts;
  std::string Text(const std::string& part) const {
    const auto at = texts.find(part);
    return at != texts.end() ? at->second : "(none)";
  }
};
std::vector<ShownRow> ShownRows(const std::vector<DumpedView>& views, const std::string& path) {
  std::vector<ShownRow> rows;
  bool inShownRow = false;
  for (const auto& v : views) {
    if (v.path == path) {
      inShownRow = v.shown;
      if (inShownRow) rows.emplace_back();
    } else if (inShownRow && v.path.rfind(path + "/", 0) == 0 && v.text) {
      rows.back().texts[v.path.substr(path.size() + 1)] = *v.text;
    }
  }
  return rows;
}

std::string Money(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

TEST(PurchaseJourney, ACardBoundOnTheFormPagePaysFiveLitresFollowedToSuccessAndInTheHistory) {
  for (const auto& binary : {kClient, kDevServer}) {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
  }
  if (!journey::OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb to give the web view a display";
  journey::VirtualDisplay display(100, 190);
  ASSERT_TRUE(display.Ready()) << "Xvfb did not start";

  TempFolder folder;
  DevServerOptions options;
  // The machine pours in a few steps of 50 ms: the order is done by the follow-up's first question.
  options.extraArgs = {"--order-step-ms", "50"};
  DevServer server(kDevServer, folder.Path(), options);
  const std::string databasePath = folder.Path() + "/devserver.sqlite";

  Database before(databasePath);
  const auto machines = before.Rows(
      "SELECT id, address, tariff, broken FROM machines WHERE region_tid = 5 AND external_number "
      "= " +
      std::to_string(kMachineNumber));
  ASSERT_EQ(machines.size(), 1u) << "the seed has no machine " << kMachineNumber << " in Perm";
  ASSERT_EQ(machines[0].at("broken"), "0") << "the machine the script buys at is out of order";
  const std::string machineId = machines[0].at("id");
  const double tariff = std::stod(machines[0].at("tariff"));
  ASSERT_GT(tariff, 0);

  RunningProgram client(
      {"env", "DISPLAY=" + display.Name(), kClient, "--lang", "ru", "--location", "none", "--scale",
       "1", "--data-dir", folder.Path() + "/data", "--screenshots", folder.Path() + "/shots",
       "--dumps", folder.Path(), "--set", "servAddress=" + server.Address(), "--script", kScript},
      folder.Path());
  const ProgramResult result = client.Finish(300);
  std::error_code ignored;
  std::filesystem::remove_all(kKeptShots, ignored);
  std::filesystem::create_directories(kKeptShots, ignored);
  std::filesystem::copy(
      folder.Path() + "/shots", kKeptShots,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ignored);
  ASSERT_EQ(result.exitCode, 0) << result.out << "\n--- stderr\n" << result.err.substr(0, 20000);

  // The database: one customer of that phone with one card, one order, one charge, both theirs.
  Database db(databasePath);
  const std::string customerId =
      db.One("SELECT id FROM customers WHERE phone LIKE '%" + kPhone.substr(1) + "'");
  const auto cards =
      db.Rows("SELECT binding_id, mask FROM cards WHERE customer_id = " + customerId);
  ASSERT_EQ(cards.size(), 1u) << "the form page bound one card";
  EXPECT_EQ(cards[0].at("mask"), "•••• 1111");
  EXPECT_EQ(db.One("SELECT count(*) FROM orders"), "1") << "one purchase, one order";
  EXPECT_EQ(db.One("SELECT count(*) FROM orders WHERE amount - bonus_spent > 0.001"), "1")
      << "the order is charged once";
  const auto orders = db.Rows(
      "SELECT customer_id, machine_id, volume, amount, use_bonus, bonus_spent, card_binding_id, "
      "pay_status FROM orders");
  ASSERT_EQ(orders.size(), 1u);
  const auto& order = orders[0];
  EXPECT_EQ(order.at("customer_id"), customerId);
  EXPECT_EQ(order.at("machine_id"), machineId) << "bought at the machine the list showed";
  EXPECT_EQ(order.at("volume"), "5");
  EXPECT_NEAR(std::stod(order.at("amount")), 5 * tariff, 0.005);
  EXPECT_EQ(order.at("use_bonus"), "0");
  EXPECT_EQ(std::stod(order.at("bonus_spent")), 0.0);
  EXPECT_EQ(order.at("card_binding_id"), cards[0].at("binding_id")) << "paid with the bound card";
  EXPECT_EQ(order.at("pay_status"), "Оплачен картой");
  const std::string waterStatus = db.One("SELECT water_status FROM orders");

  // The addresses list, searched by the number, showed that machine alone.
  const auto found = ShownRows(ReadDump(folder.Path() + "/addresses.json"),
                               "AddressesScreen/List/Rows/AddressRow");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text("Number"),
            std::to_string(kMachineNumber) + ". " + machines[0].at("address"));

  // The payment screen priced 5 litres at the machine's tariff before Buy.
  const auto payment = ReadDump(folder.Path() + "/payment.json");
  EXPECT_EQ(ShownText(payment, "PaymentScreen/Tariff"), "Тариф 1 л. = " + Money(tariff));
  EXPECT_EQ(ShownText(payment, "PaymentScreen/Sum/Input"), Money(5 * tariff));

  // The follow-up ended in success, with its mark and the customer's words.
  const auto success = ReadDump(folder.Path() + "/success.json");
  const auto status = ShownText(success, "PaymentScreen/TimerPopUp/Panel/Status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->rfind("Баланс водомата пополнен на ", 0), 0u) << *status;
  EXPECT_EQ(journey::Shown(success, "PaymentScreen/TimerPopUp/Panel/Done").size(), 1u);
  EXPECT_TRUE(journey::Shown(success, "PaymentScreen/TimerPopUp/Panel/Error").empty());

  // The history on the home screen: that order, as the database holds it.
  const auto history = ShownRows(ReadDump(folder.Path() + "/history.json"),
                                 "HomeScreen/HistoryPanel/List/HystoryRow");
  ASSERT_EQ(history.size(), 1u);
  const ShownRow& row = history[0];
  EXPECT_EQ(row.Text("UserIncome"), "5 л.");
  EXPECT_EQ(row.Text("Price"),
            FloatText(static_cast<float>(std::stod(order.at("amount")))) + " р.");
  EXPECT_EQ(row.Text("PaymentStatus"), "Оплачен картой");
  EXPECT_EQ(row.Text("OrderStatus"), waterStatus);

  // No page failed to load, and no purchase was refused or sent twice.
  EXPECT_EQ(result.err.find("CallOnError["), std::string::npos);
  EXPECT_EQ(result.err.find("a purchase is already running"), std::string::npos);
}

// The same purchase with no pointer at all, headless: the card is bound over HTTP first (its
// form page needs a window), and the script moves only with the keys. The client runs on real
// time, never ahead of the server: each order question waits for the machine the server runs.
TEST(PurchaseJourney, KeysAloneBuyFiveLitresFromSignInToTheFollowUpsEnd) {
  for (const auto& binary : {kClient, kDevServer}) {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
  }
  TempFolder folder;
  DevServerOptions options;
  options.extraArgs = {"--order-step-ms", "50", "--admin-token", kAdminToken};
  DevServer server(kDevServer, folder.Path(), options);
  const ServiceCalls service(server.Address(), kAdminToken);
  const std::string bindingId = service.BindCard(service.SignIn(kPhone));
  ASSERT_FALSE(bindingId.empty());

  RunningProgram client(
      {kClient, "--headless", "--lang", "ru", "--location", "none", "--data-dir",
       folder.Path() + "/data", "--screenshots", folder.Path() + "/shots", "--dumps", folder.Path(),
       "--set", "servAddress=" + server.Address(), "--script", kKeyboardScript},
      folder.Path());
  const ProgramResult result = client.Finish(300);
  std::error_code ignored;
  std::filesystem::remove_all(kKeptKeyboardShots, ignored);
  std::filesystem::create_directories(kKeptKeyboardShots, ignored);
  std::filesystem::copy(
      folder.Path() + "/shots", kKeptKeyboardShots,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ignored);
  ASSERT_EQ(result.exitCode, 0) << result.out << "\n--- stderr\n" << result.err.substr(0, 20000);

  Database db(folder.Path() + "/devserver.sqlite");
  const std::string machineId = db.One(
      "SELECT id FROM machines WHERE region_tid = 5 AND "
      "external_number = " +
      std::to_string(kMachineNumber));
  const auto orders =
      db.Rows("SELECT machine_id, volume, use_bonus, card_binding_id, pay_status FROM orders");
  ASSERT_EQ(orders.size(), 1u) << "one purchase, one order";
  EXPECT_EQ(orders[0].at("machine_id"), machineId);
  EXPECT_EQ(orders[0].at("volume"), "5");
  EXPECT_EQ(orders[0].at("use_bonus"), "0");
  EXPECT_EQ(orders[0].at("card_binding_id"), bindingId);
  EXPECT_EQ(orders[0].at("pay_status"), "Оплачен картой");

  // What the screens showed on the way: the one machine found, 5 litres, the success mark.
  const auto found = ShownRows(ReadDump(folder.Path() + "/addresses.json"),
                               "AddressesScreen/List/Rows/AddressRow");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text("Number").rfind(std::to_string(kMachineNumber) + ". ", 0), 0u);
  EXPECT_EQ(ShownText(ReadDump(folder.Path() + "/payment.json"), "PaymentScreen/Litres/Input"),
            "5");
  const auto success = ReadDump(folder.Path() + "/success.json");
  EXPECT_EQ(journey::Shown(success, "PaymentScreen/TimerPopUp/Panel/Done").size(), 1u);
  EXPECT_EQ(result.err.find("a purchase is already running"), std::string::npos);
}

}  // namespace
}  // namespace rorizar
