/*
 * Repeats POST requests under one Idempotency-Key against the running devserver and checks that
 * they take effect once. The fixture signs a customer in, binds a card and marks one machine as
 * working; most tests then buy water from that machine through Buy. A stored reply is recognised
 * by its equal body and the idempotent-replayed header, while the customer's order list shows how
 * many purchases really took place. Those counts are absolute, so a test relies on starting with
 * no orders.
 */
#include <gtest/gtest.h>

#include <thread>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

class IdempotencyTest : public DevServerTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the steps below already send requests. Sign-in has to
    // precede the card and the machine list, which both need its token.
    DevServerTest::SetUp();
    token_ = SignIn();
    card_ = BindCard(token_);
    const auto machines = AllMachines(token_);
    // Calling front() on an empty list is undefined, so set-up stops here if no machine came back.
    ASSERT_FALSE(machines.empty());
    machine_ = machines.front();
    ASSERT_EQ(Http()
                  .PostJson("/admin/vodomats/broken",
                            "{\"id\":\"" + machine_.id.value_or("") + "\",\"broken\":false}")
                  .status,
              200);
  }

  // Within one test the same volume gives the same JSON text, so two calls with 5 make a true
  // repeat, while 5 and then 6 make a conflict.
  std::string Body(int volume) const {
    Water water;
    water.volume = volume;
    water.idVodomat = std::stoi(machine_.id.value_or("0"));
    water.cardBindingId = card_;
    return ToJson(water);
  }

  Reply Buy(const std::string& token, const std::string& key, const std::string& body) {
    return Http().PostJson("/api/v1/buy", body, {TokenHeader(token), "Idempotency-Key: " + key});
  }

  std::size_t OrderCount(const std::string& token) {
    return FromJson<Orders>(Http().Get("/api/v1/orders", {"token: " + token}).body).orders.size();
  }

  std::string token_;
  std::string card_;
  Rorizar machine_;
};

TEST_F(IdempotencyTest, ReplayReturnsTheFirstReplyAndBuysOnce) {
  const auto first = Buy(token_, "purchase-1", Body(5));
  ASSERT_EQ(first.status, 200) << first.body;
  const auto replay = Buy(token_, "purchase-1", Body(5));
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.body, first.body);
  // The map holds header names in lower case, so the name looked up must be in lower case too.
  EXPECT_EQ(replay.headers.count("idempotent-replayed"), 1u);
  EXPECT_EQ(OrderCount(token_), 1u);

  // Another key is another purchase.
  EXPECT_EQ(Buy(token_, "purchase-2", Body(5)).status, 200);
  EXPECT_EQ(OrderCount(token_), 2u);
}

TEST_F(IdempotencyTest, SameKeyWithAnotherBodyIsRefused) {
  ASSERT_EQ(Buy(token_, "purchase-1", Body(5)).status, 200);
  const auto other = Buy(token_, "purchase-1", Body(6));
  EXPECT_TRUE(other.status == 409 || other.status == 422) << other.status;
  EXPECT_TRUE(Contains(other.body, "Idempotency-Key")) << other.body;
  // Another path under the same key is another request too.
  const auto elsewhere = Http().PostJson("/api/v1/user/update", "{}",
                                         {TokenHeader(token_), "Idempotency-Key: purchase-1"});
  EXPECT_TRUE(elsewhere.status == 409 || elsewhere.status == 422) << elsewhere.status;
  EXPECT_EQ(OrderCount(token_), 1u);
}

// The key names the request as read: the same purchase with other spacing, key order or escapes
// is a repeat, and one whose body reads differently is another request.
TEST_F(IdempotencyTest, TheKeyMatchesTheRequestAsReadNotItsBytes) {
  const std::string id = machine_.id.value_or("0");
  const std::string first =
      R"({"volume":5,"idVodomat":)" + id + R"(,"useBonus":false,"cardBindingId":")" + card_ + "\"}";
  ASSERT_EQ(Buy(token_, "as-read", first).status, 200);
  const std::string sameRequest = "{ \"cardBindingId\" : \"" + card_ +
                                  "\",\n \"useBonus\":false, \"idVodomat\":" + id +
                                  ", \"\\u0076olume\": 5 }";
  const auto replay = Buy(token_, "as-read", sameRequest);
  EXPECT_EQ(replay.status, 200) << replay.body;
  EXPECT_EQ(replay.headers.count("idempotent-replayed"), 1u);
  const std::string other =
      R"({"volume":6,"idVodomat":)" + id + R"(,"useBonus":false,"cardBindingId":")" + card_ + "\"}";
  EXPECT_EQ(Buy(token_, "as-read", other).status, 422);
  EXPECT_EQ(OrderCount(token_), 1u);
}

TEST_F(IdempotencyTest, RefusalIsRepeatedToo) {
  Water unpaid;
  unpaid.volume = 5;
  unpaid.idVodomat = std::stoi(machine_.id.value_or("0"));
  // The request names no card, so the service answers 402. That refusal is kept under the key just
  // like a success, and the repeat must get the same body.
  const auto first = Buy(token_, "no-card", ToJson(unpaid));
  ASSERT_EQ(first.status, 402);
  const auto replay = Buy(token_, "no-card", ToJson(unpaid));
  EXPECT_EQ(replay.status, 402);
  EXPECT_EQ(replay.body, first.body);
}

TEST_F(IdempotencyTest, KeysOfOneCustomerAreNotAnothers) {
  const auto other = SignIn("79007654321");
  const auto otherCard = BindCard(other);
  ASSERT_EQ(Buy(token_, "shared-key", Body(5)).status, 200);
  // Body() would put in the first customer's card, so this request is built by hand. Volume and
  // machine stay the same, which leaves the customer and the card as the difference.
  Water water;
  water.volume = 5;
  water.idVodomat = std::stoi(machine_.id.value_or("0"));
  water.cardBindingId = otherCard;
  const auto theirs = Buy(other, "shared-key", ToJson(water));
  EXPECT_EQ(theirs.status, 200) << theirs.body;
  EXPECT_EQ(theirs.headers.count("idempotent-replayed"), 0u);
  EXPECT_EQ(OrderCount(other), 1u);
  EXPECT_EQ(OrderCount(token_), 1u);
}

TEST_F(IdempotencyTest, RequestLostToAFailureRunsWhenRetried) {
  SetFaults(R"({"failRate":1})");
  // A 500 must not be kept under the key, unlike the 402 in RefusalIsRepeatedToo: otherwise the
  // retry below would get the old failure back instead of buying.
  EXPECT_EQ(Buy(token_, "retry-me", Body(5)).status, 500);
  SetFaults(R"({"failRate":0})");
  const auto retried = Buy(token_, "retry-me", Body(5));
  EXPECT_EQ(retried.status, 200) << retried.body;
  // A missing replay header shows that the purchase ran now and was not answered from a stored
  // reply.
  EXPECT_EQ(retried.headers.count("idempotent-replayed"), 0u);
  EXPECT_EQ(OrderCount(token_), 1u);
}

TEST_F(IdempotencyTest, ReplayedSignInKeepsItsTokenOffTheDisk) {
  ASSERT_EQ(Http().PostJson("/api/v1/register", R"({"phone":"79005550000"})").status, 200);
  const std::string body = R"({"phone":"79005550000","code":1234})";
  const auto first = Http().PostJson("/api/v1/login", body, {"Idempotency-Key: login-1"});
  ASSERT_EQ(first.status, 200) << first.body;
  const auto replay = Http().PostJson("/api/v1/login", body, {"Idempotency-Key: login-1"});
  EXPECT_EQ(replay.body, first.body);
  const auto token = FromJson<UserInfo>(first.body).access_token.value_or("");
  ASSERT_FALSE(token.empty());
  // The replay had to return the token again, yet the raw database must not contain it as readable
  // text.
  EXPECT_FALSE(Contains(DatabaseBytes(), token));
}

TEST_F(IdempotencyTest, SimultaneousRepeatsBuyOnce) {
  // The vector gets its full size before the first thread starts and is not resized later, so the
  // references stay valid and each thread writes to its own element without a lock.
  std::vector<Reply> replies(8);
  std::vector<std::thread> senders;
  for (auto& reply : replies) {
    senders.emplace_back([&] { reply = Buy(token_, "at-once", Body(5)); });
  }
  // The replies may be read only after the joins, when no thread writes to them any more.
  for (auto& sender : senders) sender.join();
  std::string accepted;
  for (const auto& reply : replies) {
    // A repeat that arrives while the first still runs is told so; later ones get its reply.
    EXPECT_TRUE(reply.status == 200 || reply.status == 409) << reply.status << " " << reply.body;
    if (reply.status != 200) continue;
    if (accepted.empty()) accepted = reply.body;
    EXPECT_EQ(reply.body, accepted);
  }
  // Eight replies of 409 would pass the loop, so one success at least is demanded here.
  EXPECT_FALSE(accepted.empty());
  EXPECT_EQ(OrderCount(token_), 1u);
}

TEST_F(IdempotencyTest, MalformedKeyIsRefused) {
  // A key of 300 characters is over the service's limit; the request is refused as a whole, with
  // no order made.
  const auto reply = Buy(token_, std::string(300, 'k'), Body(5));
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(OrderCount(token_), 0u);
}

}  // namespace
}  // namespace rorizar::devserver_test
