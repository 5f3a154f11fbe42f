#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

// The customer record is kept in memory between changes; these tests change it in every way the
// service can while other clients keep reading it, and look for a reply older than a change
// that had already been answered.
class ReadAfterWriteTest : public DevServerTest {
 protected:
  // Every session below is another sign-in of the same phone, each with an SMS of its own.
  std::vector<std::string> ServerArgs() const override { return {"--codes-per-hour", "100"}; }

  std::vector<std::string> Sessions(int count) {
    std::vector<std::string> tokens;
    for (int i = 0; i < count; ++i) tokens.push_back(SignIn());
    return tokens;
  }

  void SetName(const std::string& token, const std::string& name) {
    User user = CurrentUser(token);
    user.fullname = name;
    const auto reply = Http().PostJson("/api/v1/user/update", ToJson(user), {TokenHeader(token)});
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
};

// "name-7" is 7; anything else is -1.
int NameNumber(const User& user) {
  const auto name = user.fullname.value_or("");
  if (name.rfind("name-", 0) != 0) return -1;
  return std::stoi(name.substr(5));
}

// Clients that read the record over and over, each on its own session, until destroyed. A reply
// that shows an older name than one the same client was already shown is counted.
class Readers {
 public:
  Readers(const HttpClient& http, const std::vector<std::string>& tokens) {
    for (const auto& token : tokens) {
      threads_.emplace_back([this, &http, token] {
        int newest = -1;
        while (!stop_) {
          const auto reply = http.Get("/api/v1/user", {"token: " + token});
          ++reads_;
          if (reply.status != 200) {
            Note("a read answered " + std::to_string(reply.status) + ": " + reply.body);
            continue;
          }
          UserInfo session;
          FromJsonOverwrite(reply.body, session);
          const int number = NameNumber(session.user.value_or(User{}));
          if (number < newest) {
            Note("name-" + std::to_string(number) + " read after name-" + std::to_string(newest));
          }
          newest = std::max(newest, number);
        }
      });
    }
  }
  ~Readers() { Stop(); }

  void Stop() {
    stop_ = true;
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  int Reads() const { return reads_; }
  std::vector<std::string> Faults() {
    std::lock_guard guard(mutex_);
    return faults_;
  }

 private:
  void Note(const std::string& fault) {
    std::lock_guard guard(mutex_);
    if (faults_.size() < 20) faults_.push_back(fault);
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> reads_{0};
  std::mutex mutex_;
  std::vector<std::string> faults_;
  std::vector<std::thread> threads_;
};

TEST_F(ReadAfterWriteTest, EveryProfileChangeIsInTheNextReadOfEverySessionWhileOthersRead) {
  const auto tokens = Sessions(6);
  const auto& writer = tokens[0];
  const std::vector<std::string> checkers(tokens.begin() + 1, tokens.begin() + 3);
  Readers readers(Http(), std::vector<std::string>(tokens.begin() + 3, tokens.end()));

  for (int i = 0; i < 25; ++i) {
    SetName(writer, "name-" + std::to_string(i));
    // Read at once by sessions that had read the record, and kept it, before the change.
    for (const auto& token : checkers) {
      EXPECT_EQ(CurrentUser(token).fullname.value_or(""), "name-" + std::to_string(i))
          << "change " << i;
    }
  }
  readers.Stop();
  EXPECT_GT(readers.Reads(), 25) << "the readers must have raced the changes";
  const auto faults = readers.Faults();
  EXPECT_TRUE(faults.empty()) << faults.size() << " stale or failed reads, first: " << faults[0];
}

TEST_F(ReadAfterWriteTest, CardsAndOrdersChangeTheRecordAtOnceForAnotherSession) {
  const auto tokens = Sessions(4);
  const auto& buyer = tokens[0];
  const auto& other = tokens[1];
  Readers readers(Http(), {tokens[2], tokens[3]});

  // The form's page binds the card without any session; the record must show it all the same.
  ASSERT_TRUE(CurrentUser(other).cards.value_or(std::vector<Card>{}).empty());
  const auto card = BindCard(buyer);
  ASSERT_FALSE(card.empty());
  EXPECT_EQ(CurrentUser(other).cards.value_or(std::vector<Card>{}).size(), 1u);

  // The points come from the service's own simulation, not from any request.
  Rorizar machine;
  for (const auto& candidate : AllMachines(buyer)) {
    if (candidate.region && candidate.region->tid == 5) {
      machine = candidate;
      break;
    }
  }
  ASSERT_TRUE(machine.id);
  ASSERT_EQ(
      Http()
          .PostJson("/admin/vodomats/broken", "{\"id\":\"" + *machine.id + "\",\"broken\":false}")
          .status,
      200);
  Water water;
  water.volume = 10;
  water.idVodomat = std::stoi(*machine.id);
  water.useBonus = false;
  water.cardBindingId = card;
  EXPECT_FLOAT_EQ(CurrentUser(other).pointsCount, 0);
  const auto bought = Http().PostJson("/api/v1/buy", ToJson(water), {TokenHeader(buyer)});
  ASSERT_EQ(bought.status, 200) << bought.body;
  const auto order = FromJson<BuyResp>(bought.body).order.value_or(Order{});
  const auto seen = FollowOrder(buyer, order.id, "выполнил");
  ASSERT_FALSE(seen.empty());
  ASSERT_TRUE(Contains(seen.back(), "выполнил")) << seen.back();
  EXPECT_NEAR(CurrentUser(other).pointsCount, 0.05 * order.amount, 0.005 + 1e-6);

  Card bound;
  bound.bindingId = card;
  const auto unbound =
      Http().PostJson("/api/v1/user/cards/unbind", ToJson(bound.Unbind()), {TokenHeader(buyer)});
  ASSERT_EQ(unbound.status, 200) << unbound.body;
  EXPECT_TRUE(CurrentUser(other).cards.value_or(std::vector<Card>{}).empty());

  readers.Stop();
  const auto faults = readers.Faults();
  EXPECT_TRUE(faults.empty()) << faults.size() << " failed reads, first: " << faults[0];
}

}  // namespace
}  // namespace rorizar::devserver_test
